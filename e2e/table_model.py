# SPDX-License-Identifier: MIT
"""What the card table should show, reckoned once for every scenario: the window's place and
size, the cards and their names, where they stand in the row and in the fan, and which card a
colour on the screen belongs to by the colour key. tests/test_table_model.py holds these to
values worked out by hand, so that a fault of the program's cannot hide behind the same fault
here."""

import math

# The five cards of the deck, from the bottom of the row up.
CARD_NAMES = ["As de pique", "Dix de cœur", "Valet de trèfle", "Dame de cœur", "Roi de cœur"]
CARD_COUNT = len(CARD_NAMES)
KING = 4
QUEEN = 3
JACK = 2

# The window as it is laid out, in units (pixels at 96 dpi): its place on the screen and its
# client area.
CLIENT_PLACE = (156, 182)
CLIENT_SIZE = (973, 568)
TOP_BAR = 33                      # the table shows below the top bar...
STATUS_BAR = 26                   # ...and above the status bar
STATUS_TOP = CLIENT_SIZE[1] - STATUS_BAR

# A card's picture, and the square its control takes: the picture's diagonal, so that the
# picture turned any way fits, with the upright picture in its middle.
PICTURE = (139, 213)
SQUARE = round(math.hypot(*PICTURE))
PICTURE_IN_SQUARE = ((SQUARE - PICTURE[0]) // 2, (SQUARE - PICTURE[1]) // 2)
# The row at start: squares two thirds of a picture's width apart.
ROW_LEFT, ROW_TOP = 30, 80
ROW_STEP = round(PICTURE[0] * 2 / 3)

# The table's colour, which no card's picture takes.
TEAL = 0x008080


def row_square(index):
    """Card index's square at start: left, top, width, height."""
    return (ROW_LEFT + ROW_STEP * index, ROW_TOP, SQUARE, SQUARE)


def picture_in(square):
    """Where the upright picture lies in a card's square."""
    left, top, _, _ = square
    return (left + PICTURE_IN_SQUARE[0], top + PICTURE_IN_SQUARE[1], *PICTURE)


def card_index(colour, count=CARD_COUNT):
    """The card a shown pixel 0xRRGGBB belongs to by the colour key, or -1 for none: a card's
    whites, reds and yellows carry the complement of its index in their red, its blacks the
    index itself, its blues the complement in their blue."""
    r, g, b = colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF
    if r > 203 and (g > 203 and b > 203 or g == 0 and b == 0 or g > 203 and b == 0):
        index = 255 - r
    elif r < 64 and g < 64 and b < 64:
        index = r
    elif r == 0 and g == 0 and b > 128:
        index = 255 - b
    else:
        return -1
    return index if 0 <= index < count else -1


def fan_centre(width, height, status_bar=STATUS_BAR, top_bar=TOP_BAR):
    """The fan's centre and radius, from the window's outer size: a quarter across, 0.45 down
    the height between the bars; the radius a quarter of the centre's x. Halves round to
    even."""
    cx = round(width * 0.25)
    cy = round((height - status_bar - top_bar) * 0.45)
    return cx, cy, round(cx * 0.25)


def fan_place(centre, index, count=CARD_COUNT):
    """Card index's inclination in degrees and its square's top-left corner in the fan: the
    cards from 48° down by 60°/count, each on a direction 100°/count further round from 34°,
    its square 150 px across that direction from the circle."""
    cx, cy, r = centre
    angle = 48 - 60 * index / count
    d = math.radians(34 + 100 * index / count)
    across = d - math.pi / 2
    return (angle,
            cx - round(r * math.cos(d) - 150 * math.cos(across)),
            cy - round(r * math.sin(d) - 150 * math.sin(across)))
