# SPDX-License-Identifier: MIT
"""Fingers on the card table through the toolkit's TUIO touch input, on a private X server,
with the mouse pointer left elsewhere: the card a finger acts on is the one under the finger."""

import math
import struct
import time

import pytest

from processes import require, wait_until
from table import arc, check_slid, check_turn_way, turned_rect_contains
from table_model import CARD_COUNT, KING, PICTURE
from tuio import TouchScreen, osc_bundle, osc_message, share_of

QUEEN = KING - 1
JACK = 2


# The sender, against bytes worked out by hand from the OSC 1.0 encoding.
@pytest.mark.parametrize("message, expected", [
    # "/tuio/2Dcur" is 11 bytes: one NUL ends it at 12. ",si" takes one NUL, "fseq" four.
    (osc_message("/tuio/2Dcur", "fseq", 7),
     b"/tuio/2Dcur\0" b",si\0" b"fseq\0\0\0\0" b"\0\0\0\x07"),
    # Negative integers in two's complement; 0.5 and -2.0 as IEEE singles.
    (osc_message("/a", -2, 0.5, -2.0), b"/a\0\0" b",iff\0\0\0\0" b"\xff\xff\xff\xfe"
     b"\x3f\x00\x00\x00" b"\xc0\x00\x00\x00"),
    # No argument: the type tags are the comma alone.
    (osc_message("/tuio/2Dcur"), b"/tuio/2Dcur\0" b",\0\0\0"),
], ids=["fseq", "numbers", "no arguments"])
def test_messages_are_encoded_as_osc(message, expected):
    assert message == expected


def test_a_bundle_is_immediate_and_sizes_each_message():
    first, second = osc_message("/a", 1), osc_message("/bb", "x")
    assert osc_bundle(first, second) == (b"#bundle\0" b"\0\0\0\0\0\0\0\x01"
                                         b"\0\0\0\x0c" + first + b"\0\0\0\x0c" + second)


def test_a_value_of_no_osc_type_is_refused():
    for value in (True, None, b"bytes"):
        with pytest.raises(TypeError):
            osc_message("/a", value)


def test_a_frame_names_the_fingers_down_and_counts_on():
    screen = TouchScreen(0, (100, 50))
    try:
        first = screen.bundle({2: (10, 20), 1: (0, 49)})
        lifted = screen.bundle({})
    finally:
        screen.close()
    alive = osc_message("/tuio/2Dcur", "alive", 1, 2)
    one = osc_message("/tuio/2Dcur", "set", 1, share_of(0, 100), share_of(49, 50), 0.0, 0.0, 0.0)
    two = osc_message("/tuio/2Dcur", "set", 2, share_of(10, 100), share_of(20, 50), 0.0, 0.0,
                      0.0)
    assert first == osc_bundle(alive, one, two, osc_message("/tuio/2Dcur", "fseq", 1))
    assert lifted == osc_bundle(osc_message("/tuio/2Dcur", "alive"),
                                osc_message("/tuio/2Dcur", "fseq", 2))


@pytest.mark.parametrize("size", [973, 568, 1920, 1])
def test_every_pixel_comes_back_as_itself(size):
    """The toolkit multiplies the single-precision share by the window's size and places the
    touch there: every pixel of the window, rounded or cut, comes back as that pixel."""
    for pixel in range(size):
        single = struct.unpack(">f", struct.pack(">f", share_of(pixel, size)))[0]
        place = size * single
        assert math.floor(place) == pixel and round(place) == pixel, (pixel, place)


# The real program, touched.
def pause(frames=1):
    """Time for the program to handle a frame before the next: a finger moves at a human
    pace, some tens of frames a second."""
    time.sleep(0.03 * frames)


def on_card(table, screen, index, near, margin):
    cards = table.cards(screen, leave_out=[table.help_box()])
    return cards, table.spot_on(screen, cards, index, near, margin)


@pytest.mark.parametrize("pointer", ["off the window", "over the queen"])
def test_one_finger_slides_the_card_it_touched_exactly(touch_table, pointer):
    table, fingers, screen = touch_table
    before, start = on_card(table, screen, KING, table.middle(KING), 12)
    if pointer == "over the queen":
        queen = table.visible_at_start(QUEEN)
        table.session.move(*table.to_screen(queen[0] + queen[2] // 2, queen[1] + 150))
        screen = table.wait_for_stillness()
    offset = (60, 30)
    steps = 6
    for step in range(steps + 1):
        fingers.touch({1: (start[0] + offset[0] * step // steps,
                           start[1] + offset[1] * step // steps)})
        pause()
    fingers.lift()
    after = table.changed(screen, "slid", "the touched king slides under the finger")
    check_slid(table, before, table.cards(after, leave_out=[table.help_box()]), KING, offset)


def test_a_double_tap_brings_the_card_touched_to_the_front(touch_table):
    table, fingers, screen = touch_table
    strip = table.visible_at_start(JACK)
    before, spot = on_card(table, screen, JACK, (strip[0] + strip[2] // 2,
                                                 strip[1] + strip[3] // 2), 2)
    # The pointer rests on the queen, which a card found under the pointer would raise.
    queen = table.visible_at_start(QUEEN)
    table.session.move(*table.to_screen(queen[0] + queen[2] // 2, queen[1] + 150))
    screen = table.wait_for_stillness()
    for _ in range(2):
        fingers.touch({1: spot})
        pause(2)
        fingers.lift()
        pause(2)
    after_screen = table.changed(screen, "jack-in-front", "a double tap raises the jack")
    after = table.cards(after_screen, leave_out=[table.help_box()])
    jack_picture = table.upright_picture(JACK)
    covered = [p for p in before[QUEEN] if p[0] >= jack_picture[0]
               and p[0] < jack_picture[0] + jack_picture[2]
               and jack_picture[1] <= p[1] < jack_picture[1] + jack_picture[3]]
    require(covered, "the queen showed where the jack's picture reaches", "queen pixels", "none")
    left = [p for p in covered if p in after[QUEEN]]
    require(not left, "the jack now covers the queen", "no queen pixel over the jack's picture",
            f"{len(left)} px")
    require(after[KING] == {p: c for p, c in before[KING].items() if p not in after[JACK]},
            "the king stays where it was, under the jack where the jack lies",
            "the king's pixels", "changed")


def test_two_fingers_twisting_on_a_card_turn_it(touch_table):
    table, fingers, screen = touch_table
    before = table.cards(screen, leave_out=[table.help_box()])
    centre = table.middle(KING)
    radius = 40
    # Both fingers on the king, on a line through its middle, which turns 30° clockwise.
    steps = 10
    ahead = arc(table, centre, radius, 0, 30, steps)
    behind = arc(table, centre, radius, 180, 210, steps)
    for (ax, ay), (bx, by) in zip(ahead, behind):
        fingers.touch({1: (ax - table.origin[0], ay - table.origin[1]),
                       2: (bx - table.origin[0], by - table.origin[1])})
        pause()
    fingers.lift()
    after_screen = table.changed(screen, "twisted", "the king turns under two fingers")
    after = table.cards(after_screen, leave_out=[table.help_box()])
    king = after[KING]
    check_turn_way(table, king, KING, clockwise=True)
    # The whole picture, turned 30° clockwise about the king's middle.
    off = [p for p in king if not turned_rect_contains(centre, -30, p, 2)]
    require(not off, "the king lies turned 30° clockwise about its middle",
            "every king pixel on that turned picture", f"{len(off)} px off it")
    area = PICTURE[0] * PICTURE[1]
    require(len(king) >= 0.9 * area, "the king shows whole", f"at least 90% of {area} px",
            len(king))
    # Elsewhere the other cards keep their pixels (the king's grey outline carries no card).
    for other in range(CARD_COUNT - 1):
        changed = [p for p, c in before[other].items() if after[other].get(p) != c
                   and not turned_rect_contains(centre, -30, p, 2)]
        require(not changed, f"card {other} stays as it was", "unchanged",
                f"{len(changed)} px changed, e.g. {sorted(changed)[:3]}")


def test_a_pinch_changes_nothing(touch_table):
    """Cards keep their size: two fingers spreading apart on the king, their line never
    turning, leave every card as it was."""
    table, fingers, screen = touch_table
    before = table.table_pixels(screen)
    cx, cy = table.middle(KING)
    for step in range(11):
        spread = 20 + 4 * step
        fingers.touch({1: (cx - table.origin[0] - spread, cy - table.origin[1]),
                       2: (cx - table.origin[0] + spread, cy - table.origin[1])})
        pause()
    fingers.lift()
    pause(10)
    after = table.keep(table.wait_for_stillness(), "pinched")
    require(table.table_pixels(after) == before, "a pinch leaves the table as it was",
            "the same table", "a changed table")


def test_a_tap_on_a_button_works_as_a_click(touch_table):
    table, fingers, screen = touch_table
    require(table.help_shown(screen) > 0.6, "the help shows at start", "shown", "hidden")
    fingers.touch({1: (338 + 28, 7 + 11)})  # the middle of "Aide"
    pause(2)
    fingers.lift()
    hidden = wait_until(lambda: table.help_shown(table.grab()) == 0, 10)
    require(hidden, "a tap on Aide hides the help, the pointer far away", "no help box",
            f"{table.help_shown(table.grab()):.0%} of it")
