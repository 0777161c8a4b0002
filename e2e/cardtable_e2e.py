# SPDX-License-Identifier: MIT
"""The card table driven as a user drives it, on a private X server or Wayland compositor: real
pointer and keys in, the real screen read back and every card found by the colour key."""

import argparse
import array
import math
import os
import shutil
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from waylandsession import WaylandSession  # noqa: E402
from xsession import (CheckFailed, ScaledXSession, Screen, XSession,  # noqa: E402
                      exit_on_signals, require, wait_until)

CARD_COUNT = 5
KING = 4
CLIENT_SIZE = (973, 568)
CLIENT_PLACE = (156, 182)
TOP_BAR = 33          # the table shows below the top bar...
STATUS_TOP = 542      # ...and above the status bar
PICTURE = (139, 213)
SQUARE = 254
PICTURE_IN_SQUARE = (57, 20)
HELP_BOX = (324, 388, 381, 137)
FAN_BUTTON = (248, 7, 82, 21)
HELP_BUTTON = (338, 7, 56, 22)
BARE_TABLE = (900, 480)  # far from every card, in the row and in the fan
TEAL = 0x008080
WHITE = 0xFFFFFF
RED = 0xFF0000
LEFT, RIGHT = 1, 3
WAIT = 10.0


def decode_card_index(colour):
    """The card a shown pixel belongs to by the colour key, or -1 for none."""
    r, g, b = colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF
    if r > 203 and g > 203 and b > 203:
        index = 255 - r
    elif r > 203 and g == 0 and b == 0:
        index = 255 - r
    elif r > 203 and g > 203 and b == 0:
        index = 255 - r
    elif r < 64 and g < 64 and b < 64:
        index = r
    elif r == 0 and g == 0 and b > 128:
        index = 255 - b
    else:
        return -1
    return index if 0 <= index < CARD_COUNT else -1


class _Decoder(dict):
    def __missing__(self, colour):
        index = decode_card_index(colour)
        self[colour] = index
        return index


DECODE = _Decoder()


def inside(rect, x, y):
    left, top, width, height = rect
    return left <= x < left + width and top <= y < top + height


def bounding_box(points):
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def fan_centre(width, height, status_bar_height, top_bar_height):
    """Where the fan is laid about, from the window's outer size."""
    cx = round_half_even(width * 0.25)
    cy = round_half_even((height - status_bar_height - top_bar_height) * 0.45)
    return cx, cy, round_half_even(cx * 0.25)


def fan_place(centre, index, count):
    """Card index's inclination and its square's top-left corner in the fan."""
    cx, cy, r = centre
    angle = 48 - 60 * index / count
    d = math.radians(34 + 100 * index / count)
    normal = d - math.pi / 2
    return (angle,
            cx - round_half_even(r * math.cos(d) - 150 * math.cos(normal)),
            cy - round_half_even(r * math.sin(d) - 150 * math.sin(normal)))


def round_half_even(value):
    return int(round(value))


class Table:
    """The card table's window as the screen shows it. Positions are in the window's client
    pixels on the screen: the table's own units times the scale factor."""

    def __init__(self, session, scale, shots, prefix):
        self.session = session
        self.scale = scale
        self.shots = shots
        self.prefix = prefix
        self.origin = None
        self.window = None
        self.shot_number = 0

    def s(self, *values):
        return tuple(v * self.scale for v in values)

    def grab(self):
        return self.session.grab()

    def keep(self, screen, name):
        """Keeps what the screen showed at a step, for a person to look at afterwards."""
        self.shot_number += 1
        screen.save_png(os.path.join(self.shots, f"{self.prefix}-{self.shot_number}-{name}.png"))
        return screen

    def shot(self, name):
        return self.keep(self.grab(), name)

    def client(self, screen, x, y):
        return screen.at(self.origin[0] + x, self.origin[1] + y)

    def to_screen(self, x, y):
        return self.origin[0] + x, self.origin[1] + y

    # Where the window is: everything on the screen that is not the bare black root (the
    # server runs with -br).
    @staticmethod
    def drawn_area(screen):
        left, right, rows = screen.width, -1, []
        for y in range(screen.height):
            line = screen.row(y, 0, screen.width).tobytes()  # four bytes a pixel
            end = len(line.rstrip(b"\0"))
            if end:
                rows.append(y)
                left = min(left, (len(line) - len(line.lstrip(b"\0"))) // 4)
                right = max(right, (end - 1) // 4)
        if not rows:
            return None
        return (left, rows[0], right - left + 1, rows[-1] - rows[0] + 1)

    def teal_area(self, screen):
        left, top = self.origin
        width, height = self.s(*CLIENT_SIZE)
        rows, first, last = [], width, -1
        for y in range(height):
            line = screen.row(top + y, left, left + width)
            if TEAL in line:
                rows.append(y)
                first = min(first, line.index(TEAL))
                last = max(last, width - 1 - line[::-1].index(TEAL))
        if not rows:
            return None
        return (first, rows[0], last - first + 1, rows[-1] - rows[0] + 1)

    def table_pixels(self, screen):
        """The table's part of the screen, to tell when it changes: the top bar's blinking
        text cursor and the status bar's pointer position are no change of the table."""
        left, top = self.origin
        x0, y0, width, height = self.s(0, TOP_BAR, CLIENT_SIZE[0], STATUS_TOP - TOP_BAR)
        return [screen.row(top + y, left + x0, left + x0 + width) for y in range(y0, y0 + height)]

    def cards(self, screen, area=None, leave_out=()):
        """Every pixel of the table that decodes to a card: card -> {(x, y): colour}."""
        left, top = self.origin
        x0, y0, width, height = area or self.s(0, TOP_BAR, CLIENT_SIZE[0], STATUS_TOP - TOP_BAR)
        found = {index: {} for index in range(CARD_COUNT)}
        for y in range(y0, y0 + height):
            row = screen.row(top + y, left + x0, left + x0 + width)
            for dx, colour in enumerate(row):
                index = DECODE[colour]
                if index >= 0:
                    x = x0 + dx
                    if not any(inside(rect, x, y) for rect in leave_out):
                        found[index][(x, y)] = colour
        return found

    def help_box(self):
        return self.s(*HELP_BOX)

    def help_shown(self, screen):
        """The help text's white box fills its place."""
        x0, y0, width, height = self.help_box()
        inset = 3 * self.scale
        total = white = 0
        for y in range(y0 + inset, y0 + height - inset):
            row = screen.row(self.origin[1] + y, self.origin[0] + x0 + inset,
                             self.origin[0] + x0 + width - inset)
            total += len(row)
            white += sum(1 for v in row if v == WHITE)
        return white / total

    def placed(self):
        """Where the window should stand: its outer area, whose top-left is the window's
        place (under a window manager the frame's, round the client area), and the top-left
        of its client area."""
        left, top, width, height = self.s(*CLIENT_PLACE, *CLIENT_SIZE)
        if not getattr(self.session, "places_windows", True):
            # A desktop that lets no window place itself: the compositor's place, no frame.
            left, top = self.session.window_geometry(self.window)[:2]
            return (left, top, width, height), (left, top)
        frame_left, frame_right, frame_top, frame_bottom = self.session.frame_extents(self.window)
        return ((left, top, width + frame_left + frame_right, height + frame_top + frame_bottom),
                (left + frame_left, top + frame_top))

    def start(self, program, env, keyed=True):
        """Starts the program and waits until its window shows the five cards, still; not
        keyed, a screen that folds the colour key, until the window is at its place, still."""
        self.session.start_program(program, env)
        size = self.s(*CLIENT_SIZE)

        def window_shown():
            if self.session.program.poll() is not None:
                raise CheckFailed("the program ended before its window appeared\n"
                                  "    expected: the card table on the screen\n"
                                  f"    seen:     exit status {self.session.program.returncode}"
                                  f"\n{self.session.program_output()}")
            area = self.drawn_area(self.grab())
            return area is not None and area[2] >= size[0] // 2

        shown = wait_until(window_shown, WAIT)
        require(shown, "the card table's window appears", "a window on the screen",
                "the bare root window")
        windows = wait_until(self.session.visible_windows, WAIT)
        require(len(windows) == 1, "the program shows one window", "one mapped window",
                windows)
        self.window = windows[0]
        outer, client = self.placed()

        def settled():
            first = self.grab()
            area = self.drawn_area(first)
            if area != outer:
                return None
            self.origin = client
            counts = [len(c) for c in self.cards(first, leave_out=[self.help_box()]).values()]
            if keyed and min(counts) == 0:
                return None
            time.sleep(0.05)
            second = self.grab()
            return second if self.table_pixels(second) == self.table_pixels(first) else None

        screen = wait_until(settled, WAIT)
        if not screen:
            screen = self.grab()
            require(False, "the window at its place and size, showing the cards",
                    f"outer area at {outer[:2]}, {outer[2]} x {outer[3]}",
                    f"drawn area {self.drawn_area(screen)}")
        return screen

    def close_and_expect_success(self):
        self.session.close(self.window)
        status = self.session.wait_for_exit(WAIT)
        require(status == 0, "closing the window ends the program with success",
                "exit status 0", "still running" if status is None else f"exit status {status}"
                f"\n{self.session.program_output()}")

    def wait_for_change(self, before, timeout=WAIT):
        """The next screen whose table differs from before's and then holds still."""
        shown = self.table_pixels(before)

        def changed_and_still():
            first = self.grab()
            if self.table_pixels(first) == shown:
                return None
            time.sleep(0.05)
            second = self.grab()
            return second if self.table_pixels(second) == self.table_pixels(first) else None
        return wait_until(changed_and_still, timeout)

    def changed(self, before, name, what):
        """The screen once the table has changed after an action, kept under name."""
        after = self.wait_for_change(before)
        if not after:
            self.shot(name + "-unchanged")
        require(after, what, "the table changes on the screen", "the same table")
        return self.keep(after, name)

    def status_pixels(self, screen):
        left, top = self.origin
        x0, y0, width, height = self.s(0, STATUS_TOP, CLIENT_SIZE[0], CLIENT_SIZE[1] - STATUS_TOP)
        return [screen.row(top + y, left + x0, left + x0 + width) for y in range(y0, y0 + height)]

    def status_after_move(self, point):
        """Moves the pointer to point; the status bar once its text has changed and holds
        still, or None when it keeps the text it had."""
        before = self.status_pixels(self.grab())
        self.session.move(*self.to_screen(*point))

        def changed_and_still():
            # The bar may be caught between two paints on the way: wait for a text that holds.
            now = self.status_pixels(self.grab())
            if now == before:
                return None
            time.sleep(0.05)
            return now if self.status_pixels(self.grab()) == now else None
        return wait_until(changed_and_still, WAIT)

    def take(self, point, button):
        """Puts the pointer on a card and presses, each time until the status bar shows the
        program has seen it: it reads the pointer's place when it handles an event, so a
        pointer already moving on would be read too early."""
        shown = self.status_pixels(self.grab())
        self.session.move(*self.to_screen(*point))
        hovered = wait_until(lambda: self.status_pixels(self.grab()) != shown, WAIT)
        require(hovered, f"the pointer over the card at {point} shows in the status bar",
                "the status bar changes", "the same status bar")
        shown = self.status_pixels(self.grab())
        self.session.press(button)
        pressed = wait_until(lambda: self.status_pixels(self.grab()) != shown, WAIT)
        require(pressed, f"the press at {point} shows its place in the status bar",
                "the status bar changes", "the same status bar")

    def activate(self):
        """Without a window manager nobody gives a new window the keyboard; a click on the
        bare table does, as a user of such a display would do before typing. A window
        manager gives it by itself once it has mapped the window, in its own time."""
        if self.session.window_manager:
            self.expect_keyboard(self.window, "the window manager gives the new window the "
                                 "keyboard")
        else:
            self.session.click(*self.to_screen(*self.s(*BARE_TABLE)))

    def expect_keyboard(self, window, what):
        """Waits until the window manager has given window the keyboard: what it names the
        active window is the one it focused."""
        active = wait_until(lambda: self.session.active_window() == window, WAIT)
        require(active, what, f"window {window} active",
                f"window {self.session.active_window()} active")

    def wait_for_stillness(self, timeout=WAIT):
        def still():
            first = self.grab()
            time.sleep(0.05)
            second = self.grab()
            return second if self.table_pixels(second) == self.table_pixels(first) else None
        return wait_until(still, timeout)

    def click_button(self, rect):
        """Clicks a top-bar button, then takes the pointer to a bare corner of the table so
        that no tooltip lies over it."""
        x, y, width, height = self.s(*rect)
        self.session.click(*self.to_screen(x + width // 2, y + height // 2))
        self.session.move(*self.to_screen(*self.s(*BARE_TABLE)))

    def square(self, index, left=None, top=None):
        left = 30 + 93 * index if left is None else left
        top = 80 if top is None else top
        return self.s(left, top, SQUARE, SQUARE)

    def upright_picture(self, index):
        left, top, _, _ = self.square(index)
        return (left + PICTURE_IN_SQUARE[0] * self.scale, top + PICTURE_IN_SQUARE[1] * self.scale,
                *self.s(*PICTURE))

    def visible_at_start(self, index):
        """The part of card index's picture that no later card covers in the starting row."""
        left, top, width, height = self.upright_picture(index)
        if index + 1 < CARD_COUNT:
            width = self.upright_picture(index + 1)[0] - left
        return (left, top, width, height)

    def middle(self, index):
        left, top, size, _ = self.square(index)
        return (left + size // 2, top + size // 2)

    def spot_on(self, screen, cards, index, near, margin):
        """A point of card index, nearest to near, with card index all around it."""
        pixels = cards[index]
        step = self.scale
        candidates = sorted(pixels, key=lambda p: (p[0] - near[0]) ** 2 + (p[1] - near[1]) ** 2)
        for x, y in candidates:
            if all((x + dx, y + dy) in pixels
                   for dx in range(-margin, margin + 1, step)
                   for dy in range(-margin, margin + 1, step)):
                return (x, y)
        raise CheckFailed(f"no place on card {index} to take it by\n"
                          f"    expected: a point with {margin} px of card {index} around it\n"
                          f"    seen:     {len(pixels)} pixels of the card")


def describe_cards(cards):
    return ", ".join(f"card {k}: {len(p)} px in {bounding_box(p) if p else '-'}"
                     for k, p in cards.items())


def check_row_at_start(table, screen):
    """Each card in its place in the row, found by its own colour and nowhere else."""
    cards = table.cards(screen, leave_out=[table.help_box()])
    for index, pixels in cards.items():
        visible = table.visible_at_start(index)
        strays = [p for p in pixels if not inside(visible, *p)]
        require(not strays, f"card {index} decodes only inside its place in the row",
                f"inside {visible}", f"{len(strays)} px outside, e.g. {sorted(strays)[:3]}")
        area = visible[2] * visible[3]
        require(len(pixels) >= 0.6 * area, f"card {index} shows by its colour key",
                f"at least 60% of its {area} visible px", f"{len(pixels)} px")
    return cards


def check_window_and_table(table, screen):
    outer, client = table.placed()
    seen = table.drawn_area(screen)
    require(seen == outer, "the window at its place and size, its frame's top-left at the "
            "place", outer, seen)
    inside = table.session.window_geometry(table.window)
    expected = (*client, *table.s(*CLIENT_SIZE))
    require(inside == expected, "the client area at its size inside the frame", expected, inside)
    teal = table.teal_area(screen)
    expected_teal = table.s(0, TOP_BAR, CLIENT_SIZE[0], STATUS_TOP - TOP_BAR)
    require(teal == expected_teal, "the teal table between the top bar and the status bar",
            expected_teal, teal)


def check_start(table, screen):
    check_window_and_table(table, screen)
    cards = check_row_at_start(table, screen)
    shown = table.help_shown(screen)
    require(shown > 0.6, "the help text is shown at its place", "a white box",
            f"{shown:.0%} white")
    return cards


def slide(table, screen, cards, index, offset):
    """A left drag of card index by offset in one move; returns the screen after."""
    grip = table.spot_on(screen, cards, index, table.middle(index),
                         max(abs(offset[0]), abs(offset[1])) + 2 * table.scale)
    table.take(grip, LEFT)
    table.session.move(*table.to_screen(grip[0] + offset[0], grip[1] + offset[1]))
    table.session.release(LEFT)
    return table.changed(screen, "slid", f"card {index} slides under a left drag")


def check_slid(table, before_cards, after_cards, index, offset, slack=0):
    """Exactly the pixels of card index moved by offset (all but a share slack of them, where
    the screen resamples what the program drew); the other cards kept theirs."""
    dx, dy = offset
    moved = {(x + dx, y + dy): c for (x, y), c in before_cards[index].items()}
    seen = after_cards[index]
    missing = [p for p in moved if moved[p] != seen.get(p)]
    extra = [p for p in seen if p not in moved]
    require(len(missing) + len(extra) <= slack * len(moved),
            f"card {index}'s pixels moved by {offset}"
            + (f", all but {slack:.1%} of them" if slack else ""),
            f"{len(moved)} px at {bounding_box(moved)}",
            f"{len(seen)} px at {bounding_box(seen) if seen else '-'}, "
            f"{len(missing)} missing, {len(extra)} extra {sorted(missing)[:25]} {extra}")
    for other in range(CARD_COUNT):
        if other == index:
            continue
        lost = [p for p, c in before_cards[other].items()
                if p not in seen and after_cards[other].get(p) != c]
        require(not lost, f"card {other} keeps its pixels where card {index} is not",
                "unchanged", f"{len(lost)} px changed, e.g. {sorted(lost)[:3]}")
        picture = table.upright_picture(other)
        strays = [p for p in after_cards[other] if not inside(picture, *p)]
        require(not strays, f"card {other} shows only inside its own picture", picture,
                f"{len(strays)} px outside")


def turned_rect_contains(centre, angle, point, tolerance):
    """Whether point lies on a picture turned counter-clockwise by angle about centre."""
    a = math.radians(angle)
    dx = point[0] + 0.5 - centre[0]
    dy = point[1] + 0.5 - centre[1]
    u = dx * math.cos(a) - dy * math.sin(a)
    v = dx * math.sin(a) + dy * math.cos(a)
    return abs(u) <= PICTURE[0] / 2 + tolerance and abs(v) <= PICTURE[1] / 2 + tolerance


def quarter_turn_match(before, after, clockwise):
    """The share of a card's upright pixels found, colour for colour, on the card seen after,
    once turned a quarter the given way and placed on the seen card's bounding box."""
    if not before or not after:
        return 0.0
    turned = {((-y, x) if clockwise else (y, -x)): c for (x, y), c in before.items()}
    tx, ty, _, _ = bounding_box(turned)
    ax, ay, _, _ = bounding_box(after)
    hits = sum(1 for (x, y), c in turned.items() if after.get((x - tx + ax, y - ty + ay)) == c)
    return hits / len(before)


def check_quarter_turn(table, before, after, index):
    """Card index, whole on top, now lies a quarter turned about its control's middle, every
    pixel of its picture copied unchanged."""
    box = bounding_box(after[index]) if after[index] else None
    width, height = table.s(*PICTURE)
    tolerance = 3 * table.scale
    require(box and abs(box[2] - height) <= tolerance and abs(box[3] - width) <= tolerance,
            f"card {index} lies a quarter turned", f"about {height} wide x {width} high",
            f"{box[2]} wide x {box[3]} high" if box else "no pixels of the card")
    mx, my = table.middle(index)
    centre = (box[0] + box[2] / 2, box[1] + box[3] / 2)
    require(abs(centre[0] - mx) <= 2 * table.scale and abs(centre[1] - my) <= 2 * table.scale,
            f"card {index} turned about its control's middle", (mx, my), centre)
    # The court cards read the same either way up, so a quarter either way must match.
    match = max(quarter_turn_match(before[index], after[index], clockwise)
                for clockwise in (True, False))
    require(match >= 0.9, f"card {index}'s picture is copied pixel for pixel when turned",
            "at least 90% of its pixels found turned a quarter", f"{match:.0%}")


def arc(table, centre, radius, start_angle, end_angle, steps):
    """Screen points along an arc about centre, in small steps (angles in screen degrees,
    growing clockwise since the screen's y goes down)."""
    points = []
    for step in range(steps + 1):
        a = math.radians(start_angle + (end_angle - start_angle) * step / steps)
        points.append(table.to_screen(round(centre[0] + radius * math.cos(a)),
                                      round(centre[1] + radius * math.sin(a))))
    return points


def move_through(table, points, patience=0.5):
    """Moves the held pointer point by point, slowly: after each step, until the table has
    followed or for a short while, since the program reads the pointer's place anew when it
    handles a step."""
    shown = table.table_pixels(table.grab())
    for point in points:
        table.session.move(*point)

        def followed():
            now = table.table_pixels(table.grab())
            return now if now != shown else None
        shown = wait_until(followed, patience) or shown


def check_turn_way(table, pixels, index, clockwise):
    """A card turned a little clockwise has its leftmost point below its middle."""
    leftmost = min(x for x, _ in pixels)
    ys = [y for x, y in pixels if x == leftmost]
    below = sum(ys) / len(ys) - table.middle(index)[1]
    way = "clockwise" if clockwise else "counter-clockwise"
    require(below > 20 * table.scale if clockwise else below < -20 * table.scale,
            f"card {index} turns {way}", f"its leftmost point {'below' if clockwise else 'above'} "
            "its middle", f"{below:+.0f} px from the middle")


def radius_on(table, cards, index, centre, direction, radii):
    """The first radius whose point in direction from centre lies well inside card index."""
    margin = 3 * table.scale
    for radius in radii:
        x = centre[0] + direction[0] * radius
        y = centre[1] + direction[1] * radius
        if all((x + dx, y + dy) in cards[index]
               for dx in range(-margin, margin + 1) for dy in range(-margin, margin + 1)):
            return radius
    raise CheckFailed(f"no place on card {index} to turn it by\n"
                      f"    expected: card {index} at one of the radii {radii} from {centre}\n"
                      "    seen:     other colours there")


# The scenarios, each on its own server with its own program.

def scenario_start(table, screen):
    """At start: the window in place, the five cards in their row, the help text shown."""
    check_start(table, screen)
    if table.session.window_manager:
        check_managed_start(table)


MOTIF_FUNCTIONS, MOTIF_DECORATIONS = 1, 2
MOTIF_RESIZE, MOTIF_MOVE, MOTIF_MINIMIZE, MOTIF_MAXIMIZE, MOTIF_CLOSE = 2, 4, 8, 16, 32
MOTIF_DECORATE_MAXIMIZE = 64


def check_managed_start(table):
    """Under a window manager the new window gets the keyboard, and its frame is asked for
    no maximise button (openbox, which keeps every button of a resizable window whatever
    the hints, shows one all the same)."""
    table.expect_keyboard(table.window, "the window manager gives the new window the keyboard")
    hints = table.session.motif_hints(table.window)
    require(hints and len(hints) >= 3 and hints[0] & MOTIF_FUNCTIONS
            and hints[1] == MOTIF_RESIZE | MOTIF_MOVE | MOTIF_MINIMIZE | MOTIF_CLOSE,
            "the window offers resizing, moving, minimising and closing, and no maximising",
            f"functions {MOTIF_RESIZE | MOTIF_MOVE | MOTIF_MINIMIZE | MOTIF_CLOSE:#x}",
            f"hints {hints}")
    require(hints[0] & MOTIF_DECORATIONS and not hints[2] & (1 | MOTIF_DECORATE_MAXIMIZE),
            "the frame is asked for no maximise button", "no maximise decoration",
            f"decorations {hints[2]:#x}")


def scenario_slide(table, screen):
    """A left drag of the king by (10, 5) in one move moves exactly the king's pixels."""
    before = check_start(table, screen)
    offset = table.s(10, 5)
    after = slide(table, screen, before, KING, offset)
    check_slid(table, before, table.cards(after, leave_out=[table.help_box()]), KING, offset)


def scenario_slide_far(table, screen):
    """A slow left drag in small steps far past the card's square: the card keeps up."""
    before = check_start(table, screen)
    step = table.s(6, 3)
    steps = 50
    grip = table.spot_on(screen, before, KING, table.middle(KING), 2 * max(step) + table.scale)
    # Marks spread over the king tell where it lies now without decoding the whole table; on
    # the way it passes under the help text, which lies above every card.
    king = before[KING]
    marks = sorted(king)[::max(1, len(king) // 40)]
    table.take(grip, LEFT)
    for n in range(1, steps + 1):
        dx, dy = step[0] * n, step[1] * n
        table.session.move(*table.to_screen(grip[0] + dx, grip[1] + dy))

        def king_there():
            now = table.grab()
            return all(table.client(now, x + dx, y + dy) == king[(x, y)] for x, y in marks
                       if not inside(table.help_box(), x + dx, y + dy))
        if not wait_until(king_there, 3):
            table.session.release(LEFT)
            now = table.shot("lost")
            seen = table.cards(now)[KING]
            require(False, "the king follows the cursor step by step",
                    f"the king moved by {(dx, dy)} at step {n} of {steps}",
                    f"the king at {bounding_box(seen) if seen else '-'} "
                    f"(it started at {bounding_box(king)})")
    table.session.release(LEFT)
    after = table.keep(table.wait_for_stillness(), "slid-far")
    total = (step[0] * steps, step[1] * steps)
    require(total[0] > SQUARE * table.scale, "the drag goes past the card's square",
            f"more than {SQUARE * table.scale} px", total)
    check_slid(table, before, table.cards(after, leave_out=[table.help_box()]), KING, total)


def scenario_slide_quick(table, screen):
    """A quick hand: the king grabbed 8 px inside its right edge and moved right in steps of 20 px
    at about 1200 px/s, each step landing off the card before the program reads it. The king
    keeps up and ends where the pointer does."""
    before = check_start(table, screen)
    king = before[KING]
    middle = table.middle(KING)
    right = max(x for x, y in king if y == middle[1])
    grip = table.spot_on(screen, before, KING, (right - 8 * table.scale, middle[1]), table.scale)
    step, steps = 20 * table.scale, 8
    table.take(grip, LEFT)
    for n in range(1, steps + 1):
        table.session.move(*table.to_screen(grip[0] + step * n, grip[1]))
        time.sleep(step / 1200)
    table.session.release(LEFT)
    after = table.keep(table.wait_for_stillness(), "slid-quick")
    check_slid(table, before, table.cards(after, leave_out=[table.help_box()]), KING,
               (step * steps, 0))


def scenario_turn(table, screen):
    """A right drag a quarter round the king's middle turns the king a quarter, clockwise
    as the pointer went."""
    before = check_start(table, screen)
    centre = table.middle(KING)
    radius = radius_on(table, before, KING, centre, (1, 0), table.s(50, 48, 52, 45, 55, 40, 60))
    table.take((centre[0] + radius, centre[1]), RIGHT)
    move_through(table, arc(table, centre, radius, 0, 30, 10)[1:])
    partly = table.changed(screen, "turning", "the king turns under a right drag")
    check_turn_way(table, table.cards(partly, leave_out=[table.help_box()])[KING], KING,
                   clockwise=True)
    move_through(table, arc(table, centre, radius, 30, 90, 20)[1:])
    table.session.release(RIGHT)
    after = table.changed(partly, "turned", "the king goes on turning")
    check_quarter_turn(table, before, table.cards(after, leave_out=[table.help_box()]), KING)


def scenario_turn_covered(table, screen):
    """A right drag on the queen's strip, where the king's square lies on top, turns the
    queen (the card under the cursor) a quarter about her own middle."""
    queen = KING - 1
    before = check_start(table, screen)
    centre = table.middle(queen)
    king_square = table.square(KING)
    # Points left of the queen's middle but inside the king's square: the king's control
    # gets the press while the cursor is over the queen.
    reach = centre[0] - king_square[0]
    radii = [r for r in table.s(30, 28, 32, 26, 33, 24, 22) if r < reach]
    radius = radius_on(table, before, queen, centre, (-1, 0), radii)
    table.take((centre[0] - radius, centre[1]), RIGHT)
    move_through(table, arc(table, centre, radius, 180, 90, 30)[1:])
    table.session.release(RIGHT)
    after_screen = table.changed(screen, "turned", "the queen turns under a right drag")
    after = table.cards(after_screen, leave_out=[table.help_box()])
    pixels = after[queen]
    width, height = table.s(*PICTURE)
    box = bounding_box(pixels) if pixels else None
    seen = "no queen pixels"
    if box:
        # The height an upright card of the deck's size shows when inclined by an angle.
        turn = min(range(91), key=lambda a: abs(PICTURE[0] * table.scale * math.sin(math.radians(a))
                                              + height * math.cos(math.radians(a)) - box[3]))
        seen = f"{box[3]} high at {box}, as a turn of about {turn}° gives"
    require(box and abs(box[3] - width) <= 3 * table.scale,
            "the queen lies a quarter turned: her visible part is a card's width high",
            f"about {width} high", seen)
    strays = [p for p in pixels if not turned_rect_contains(centre, 90, p, 2 * table.scale)]
    require(not strays, "the queen turned about her own middle",
            f"all her pixels on a quarter-turned card about {centre}",
            f"{len(strays)} px off it, e.g. {sorted(strays)[:3]}")
    require(after[KING] == before[KING], "the king, whose control got the press, stays as it was",
            f"{len(before[KING])} px unchanged", f"{len(after[KING])} px, changed")


def scenario_front(table, screen):
    """A double-click on the jack's visible strip brings the jack to the front."""
    jack, queen = 2, 3
    before = check_start(table, screen)
    strip = table.visible_at_start(jack)
    spot = table.spot_on(screen, before, jack, (strip[0] + strip[2] // 2, strip[1] + strip[3] // 2),
                         2 * table.scale)
    table.session.double_click(*table.to_screen(*spot))
    after_screen = table.changed(screen, "jack-in-front",
                                 "the double-clicked card comes to the front")
    after = table.cards(after_screen, leave_out=[table.help_box()])
    jack_picture = table.upright_picture(jack)
    under_jack = [p for p in before[queen] if inside(jack_picture, *p)]
    require(under_jack, "the queen showed where the jack's picture reaches", "queen pixels there",
            "none")
    still_queen = [p for p in under_jack if p in after[queen]]
    require(not still_queen, "the jack covers where the queen showed", "no queen pixels left there",
            f"{len(still_queen)} queen px, e.g. {sorted(still_queen)[:3]}")
    covered = (table.visible_at_start(queen)[0], jack_picture[1],
               jack_picture[0] + jack_picture[2] - table.visible_at_start(queen)[0], jack_picture[3])
    jack_there = [p for p in after[jack] if inside(covered, *p)]
    area = covered[2] * covered[3]
    require(len(jack_there) >= 0.6 * area, "the jack's own pixels show where the queen's were",
            f"at least 60% of {area} px", f"{len(jack_there)} px")
    strays = [p for p in after[jack] if not inside(jack_picture, *p)]
    require(not strays, "the jack stays in its place", jack_picture, f"{len(strays)} px outside")


def scenario_fan(table, screen):
    """The fan lays the cards where the window's size puts them and hides the help text."""
    check_start(table, screen)
    window, _ = table.placed()
    teal = table.teal_area(screen)
    # The fan is reckoned in the window's own units from its outer size: the frame a window
    # manager gives it, or without one the client size.
    s = table.scale
    centre = fan_centre(window[2] // s, window[3] // s, CLIENT_SIZE[1] - STATUS_TOP, teal[1] // s)
    if table.session.window_manager:
        inner = fan_centre(*CLIENT_SIZE, CLIENT_SIZE[1] - STATUS_TOP, teal[1] // s)
        require(inner != centre, "the frame moves the fan's centre", f"not at {inner}", centre)
    table.click_button(FAN_BUTTON)
    after_screen = table.changed(screen, "fan", "the fan button lays out the cards")
    shown = table.help_shown(after_screen)
    require(shown < 0.05, "the fan hides the help text", "no white box", f"{shown:.0%} white")
    cx, cy = centre[0] * s, centre[1] * s
    mark = table.s(cx // s - 3, cy // s - 3, 7, 7)
    require(table.client(after_screen, cx, cy) == RED, "the fan's centre is marked in red",
            f"red at {(cx, cy)}", f"{table.client(after_screen, cx, cy):06x}")
    cards = table.cards(after_screen, leave_out=[mark])
    for index in range(CARD_COUNT):
        angle, left, top = fan_place(centre, index, CARD_COUNT)
        square = table.square(index, left, top)
        middle = (square[0] + square[2] / 2, square[1] + square[3] / 2)
        pixels = cards[index]
        require(len(pixels) > 0.1 * PICTURE[0] * PICTURE[1] * s * s,
                f"card {index} shows in the fan", "a good part of the card", f"{len(pixels)} px")
        strays = [p for p in pixels if not turned_rect_contains(middle, angle, p, 2 * s)]
        require(not strays, f"card {index} lies in its fan square {square} inclined {angle:g}°",
                "every pixel on the card there",
                f"{len(strays)} px off it, e.g. {sorted(strays)[:3]}; {describe_cards(cards)}")
    top_card = cards[CARD_COUNT - 1]
    angle, left, top = fan_place(centre, CARD_COUNT - 1, CARD_COUNT)
    expected_box = turned_box(table.square(CARD_COUNT - 1, left, top), angle, s)
    box = bounding_box(top_card)
    require(all(abs(a - b) <= 3 * s for a, b in zip(box, expected_box)),
            "the last card lies whole on top of the fan", expected_box, box)


def turned_box(square, angle, scale):
    a = math.radians(angle)
    w, h = PICTURE[0] * scale, PICTURE[1] * scale
    bw = w * abs(math.cos(a)) + h * abs(math.sin(a))
    bh = w * abs(math.sin(a)) + h * abs(math.cos(a))
    mx, my = square[0] + square[2] / 2, square[1] + square[3] / 2
    return (round(mx - bw / 2), round(my - bh / 2), round(bw), round(bh))


def scenario_help(table, screen):
    """The help button hides the help text and shows it again."""
    check_start(table, screen)
    for shown_after, name in ((False, "help-hidden"), (True, "help-shown")):
        table.click_button(HELP_BUTTON)
        after = table.changed(screen, name, "the help button toggles the help text")
        white = table.help_shown(after)
        if shown_after:
            require(white > 0.6, "the help text is shown again", "a white box",
                    f"{white:.0%} white")
        else:
            require(white < 0.05, "the help text is hidden", "the table there",
                    f"{white:.0%} white")
            left, top, width, height = table.help_box()
            teal = sum(1 for y in range(top, top + height) for x in range(left, left + width)
                       if table.client(after, x, y) == TEAL)
            require(teal == width * height, "the table shows where the help text was",
                    f"{width * height} teal px", f"{teal}")
        screen = after


def scenario_incline(table, screen):
    """Card number 5, angle 90 and Enter turn the king a quarter."""
    before = check_start(table, screen)
    table.activate()
    # The angle box has the focus with its text selected, so typing replaces it; Tab selects
    # the card number the same way.
    table.session.type("90")
    table.session.key("Tab")
    table.session.type("5")
    table.session.key("Return")
    after = table.changed(screen, "king-at-90", "Enter inclines the card")
    check_quarter_turn(table, before, table.cards(after, leave_out=[table.help_box()]), KING)


def check_king_inclined(table, screen, angle):
    """The king, whole on top, lies inclined counter-clockwise by angle about its middle."""
    king = table.cards(screen, leave_out=[table.help_box()])[KING]
    expected = turned_box(table.square(KING), angle, table.scale)
    seen = bounding_box(king) if king else None
    require(seen and all(abs(a - b) <= 3 * table.scale for a, b in zip(seen, expected)),
            f"the king inclined by {angle}° lies about its middle", expected, seen)
    check_turn_way(table, king, KING, clockwise=False)


def box_pixels(table, window):
    """The error box's own pixels. (xwd's reading of the whole screen assembles windows of
    different colour maps itself and leaves a dialog blank; the box read alone is exact.)"""
    shown = table.session.grab_window(window)
    colours = set(shown.pixels)
    reds = sum(1 for v in shown.pixels if (v >> 16) > 180 and ((v >> 8) & 0xFF) < 90
               and (v & 0xFF) < 90)
    darks = sum(1 for v in shown.pixels if max(v >> 16, (v >> 8) & 0xFF, v & 0xFF) < 90)
    return (shown, colours, reds, darks) if len(colours) > 3 and reds and darks else None


def scenario_error(table, screen):
    """A card number that is no integer brings up an error box; once it is closed with
    Return the table goes on working."""
    check_start(table, screen)
    table.activate()
    table.session.key("Tab")
    table.session.type("abc")
    typed = table.wait_for_stillness()
    table.session.key("Return")

    def box_windows():
        return [w for w in table.session.visible_windows() if w != table.window]
    boxes = wait_until(box_windows, WAIT)
    require(len(boxes) == 1, "a non-integer card number brings up an error box",
            "one new window", f"windows {table.session.visible_windows()}")
    box = boxes[0]
    name = os.path.splitext(os.path.basename(table.session.program.args[0]))[0]
    expected_title = name[:1] + name[1:].lower()
    title = table.session.window_name(box)
    require(title == expected_title, "the error box carries the program's title",
            repr(expected_title), repr(title))
    if table.session.window_manager:
        table.expect_keyboard(box, "the error box takes the keyboard")
    drawn = wait_until(lambda: box_pixels(table, box), WAIT)
    require(drawn, "the error box shows its sign, its message and its button",
            "red, dark text and more colours in the box", "a plain box")
    table.keep(drawn[0], "error-box")
    with_box = table.shot("error-box-on-screen")
    bx, by, bw, bh = table.session.outer_geometry(box)
    if table.session.window_manager:
        check_box_over_table(table, box, (bx, by, bw, bh), with_box, typed)
    # The top bar may show that its edit lost the keyboard to the box; the table may not change.
    left, top = table.to_screen(*table.s(0, TOP_BAR))
    right, bottom = table.to_screen(*table.s(*CLIENT_SIZE))
    changed = [(x, y) for y in range(top, bottom) for x in range(left, right)
               if not (bx <= x < bx + bw and by <= y < by + bh)
               and with_box.at(x, y) != typed.at(x, y)]
    require(not changed, "the table is unchanged around the error box", "no change",
            f"{len(changed)} px changed, e.g. {changed[:3]}")
    table.session.key("Return")
    gone = wait_until(lambda: not box_windows(), WAIT)
    require(gone, "Return closes the error box", "the box gone", f"windows {box_windows()}")
    if table.session.window_manager:
        table.expect_keyboard(table.window, "once the error box is closed the table's window "
                              "has the keyboard again")
    closed = wait_until(lambda: (lambda now: now if table.table_pixels(now)
                                 == table.table_pixels(typed) else None)(table.grab()), WAIT)
    require(closed, "the table shows as before once the error box is gone", "the same table",
            "a changed table")
    table.keep(closed, "error-closed")
    require(table.session.program.poll() is None, "the program goes on after the error box",
            "still running", f"exit status {table.session.program.returncode}")
    for _ in "abc":
        table.session.key("BackSpace")
    table.session.type("5")
    table.session.key("Return")
    after = table.changed(closed, "king-at-30", "after the error box a card can be inclined")
    check_king_inclined(table, after, 30)


def check_box_over_table(table, box, outer, with_box, before):
    """The error box, frame and all, stands over the table inside the window, above it in
    the window manager's stacking, and covers the table where it lies."""
    session = table.session
    require(session.transient_for(box) == table.window, "the error box belongs to the table's "
            "window", f"transient for {table.window}", session.transient_for(box))
    bx, by, bw, bh = outer
    left, top = table.to_screen(*table.s(0, TOP_BAR))
    right, bottom = table.to_screen(*table.s(CLIENT_SIZE[0], STATUS_TOP))
    require(left <= bx and top <= by and bx + bw <= right and by + bh <= bottom,
            "the error box comes up over the table", f"inside {(left, top, right, bottom)}",
            f"at {outer}")
    stacking = session.stacking()
    require(table.window in stacking and box in stacking
            and stacking.index(box) > stacking.index(table.window),
            "the error box stands above the table's window", f"{box} after {table.window}",
            f"stacking {stacking}")
    area = bw * bh
    covered = sum(1 for y in range(by, by + bh) for x in range(bx, bx + bw)
                  if with_box.at(x, y) != before.at(x, y))
    require(covered >= 0.9 * area, "the error box covers the table where it lies",
            f"at least 90% of its {area} px changed", f"{covered} px")


def scenario_close(table, screen):
    """Closing the window ends the program with success and takes the window away."""
    check_start(table, screen)
    table.close_and_expect_success()
    after = table.shot("closed")
    require(table.drawn_area(after) is None, "the window is gone once closed",
            "the bare root window", f"something drawn at {table.drawn_area(after)}")


def scenario_title(table, screen):
    """The main window carries no title text."""
    check_window_and_table(table, screen)
    title = table.session.window_name(table.window)
    require(title is not None and title.strip() == "", "the main window's title shows no text",
            "blank", repr(title))


CARD_NUMBER_BOX = 88  # the first label's caption ends before this box
INK = 450  # text ink: a pixel whose three channels add up to less; the bar's silver adds to 576


def ink_columns(table, screen, left, right, top, bottom):
    """The columns of a part of the top bar, in client pixels, that hold text ink."""
    rows = [screen.row(table.origin[1] + y, table.origin[0] + left, table.origin[0] + right)
            for y in range(top, bottom)]
    return [left + dx for dx in range(right - left)
            if any(sum(divmod(v >> 8, 256)) + (v & 0xFF) < INK for v in (row[dx] for row in rows))]


def scenario_captions(table, screen):
    """The top bar shows its captions whole, in the font it was laid out in: the first label
    ends clear of the card-number box, and each button's caption clear of its frame. A wider
    fallback font runs the label under the box and the captions into the frames."""
    check_window_and_table(table, screen)
    label = ink_columns(table, screen, 8, CARD_NUMBER_BOX, 6, 24)
    require(label and label[-1] < CARD_NUMBER_BOX - 1,
            "\"Incliner Carte n°\" ends clear of the card-number box",
            f"ink ending before x {CARD_NUMBER_BOX - 1}",
            f"ink up to x {label[-1] if label else None}")
    for caption, (x, y, width, height) in (("Jeu en éventail", FAN_BUTTON),
                                           ("Aide", HELP_BUTTON)):
        ink = ink_columns(table, screen, x + 1, x + width - 1, y + 3, y + height - 3)
        require(ink and ink[0] >= x + 2 and ink[-1] <= x + width - 3,
                f"the caption \"{caption}\" lies inside its button, clear of the frame",
                f"ink within x {x + 2} to {x + width - 3}",
                f"ink from x {ink[0]} to {ink[-1]}" if ink else "no ink")


# How much finer than a unit the king must show on a denser screen, at a whole scale and at
# one between: shares that the king's picture drawn at 96 dpi shows as none at all, on any
# screen, at rest or turned. Between whole scales a unit is one or two device pixels wide,
# and only the finer drawing's detail that the nearest-neighbour step keeps can show.
FINER_DETAIL = {True: 0.02, False: 0.001}
# The share of a card's pixels a compositor that resamples the program's buffer may show from
# a neighbouring buffer pixel, at places where a device pixel's middle meets two of them.
RESAMPLING_SLACK = 0.002


def device_origin(session):
    """Where the session counts its units from: a device pixel and the unit that lies there."""
    return session.window_origin() if hasattr(session, "window_origin") else ((0, 0), (0, 0))


def king_device_area(table, angle, margin=3):
    """The device pixels that lie, margin units in from its edges, on the king's picture
    upright in its place or turned counter-clockwise by angle about its square's middle."""
    scale = table.session.scale
    (ox, oy), (ux, uy) = device_origin(table.session)
    left, top, size, _ = table.square(KING)
    centre = (table.origin[0] + left + size / 2, table.origin[1] + top + size / 2)
    a = math.radians(angle)
    reach = math.hypot(*PICTURE) / 2
    x0 = math.floor(ox + (centre[0] - reach - ux) * scale)
    y0 = math.floor(oy + (centre[1] - reach - uy) * scale)
    x1 = math.ceil(ox + (centre[0] + reach - ux) * scale)
    y1 = math.ceil(oy + (centre[1] + reach - uy) * scale)
    area = set()
    for y in range(y0, y1):
        for x in range(x0, x1):
            # The device pixel's middle, in units.
            dx = (x + 0.5 - ox) / scale + ux - centre[0]
            dy = (y + 0.5 - oy) / scale + uy - centre[1]
            u = dx * math.cos(a) - dy * math.sin(a)
            v = dx * math.sin(a) + dy * math.cos(a)
            if abs(u) <= PICTURE[0] / 2 - margin and abs(v) <= PICTURE[1] / 2 - margin:
                area.add((x, y))
    return area


def finer_detail(table, device, units, angle):
    """How much detail finer than a unit the king shows on the device: at a whole scale the
    share of its units (blocks of scale x scale device pixels) that are not one colour; at
    a scale between, where units are one or two device pixels wide, the share of its device
    pixels whose colour is that of no unit they lie on. A picture drawn at 96 dpi and scaled
    up shows none of either."""
    scale = table.session.scale
    (ox, oy), (ux, uy) = device_origin(table.session)
    area = king_device_area(table, angle)
    if scale == int(scale):
        step = int(scale)
        corners = {(x - (x - ox) % step, y - (y - oy) % step) for x, y in area}
        blocks = [(bx, by) for bx, by in corners
                  if all((bx + i, by + j) in area for i in range(step) for j in range(step))]
        mixed = sum(1 for bx, by in blocks
                    if len({device.at(bx + i, by + j) for i in range(step)
                            for j in range(step)}) > 1)
        return f"{step} x {step} blocks mixed", mixed / max(len(blocks), 1)

    def under(value, origin, unit_origin):
        return {math.floor((value - origin) / scale) + unit_origin,
                math.floor((value + 1 - origin) / scale - 1e-9) + unit_origin}
    off = sum(1 for x, y in area
              if device.at(x, y) not in {units.at(a, b) for a in under(x, ox, ux)
                                         for b in under(y, oy, uy)})
    return "device pixels of no unit's colour", off / max(len(area), 1)


def check_finer_detail(table, device, units, angle):
    what, share = finer_detail(table, device, units, angle)
    way = f"turned by {angle:g}°" if angle else "at rest"
    least = FINER_DETAIL[table.session.scale == int(table.session.scale)]
    require(share >= least,
            f"the king {way} shows detail finer than a unit at scale {table.session.scale:g}",
            f"at least {least:.1%} {what}", f"{share:.2%}")


def device_cards(table, device):
    """Every device pixel of the table that decodes to a card: card -> {(x, y): colour}."""
    scale = table.session.scale
    (ox, oy), (ux, uy) = device_origin(table.session)
    left, top = table.origin
    x0 = math.ceil(ox + (left - ux) * scale)
    x1 = math.floor(ox + (left + CLIENT_SIZE[0] - ux) * scale)
    y0 = math.ceil(oy + (top + TOP_BAR - uy) * scale)
    y1 = math.floor(oy + (top + STATUS_TOP - uy) * scale)
    hx, hy, hw, hh = table.help_box()
    help_box = (math.floor(ox + (left + hx - ux) * scale), math.floor(oy + (top + hy - uy) * scale),
                math.ceil(hw * scale) + 1, math.ceil(hh * scale) + 1)
    found = {index: {} for index in range(CARD_COUNT)}
    for y in range(y0, y1):
        for dx, colour in enumerate(device.row(y, x0, x1)):
            index = DECODE[colour]
            if index >= 0 and not inside(help_box, x0 + dx, y):
                found[index][(x0 + dx, y)] = colour
    return found


def incline_king(table, screen, angle):
    table.activate()
    table.session.type(f"{angle:g}")
    table.session.key("Tab")
    table.session.type("5")
    table.session.key("Return")
    return table.changed(screen, f"king-at-{angle:g}", "Enter inclines the card")


def is_outline(colour):
    """The grey of a card's outline: no colour the key gives a card, nor the table's."""
    r, g, b = colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF
    return r == g == b and 64 <= r <= 203


def check_outlines(table, device):
    """At rest every side of every card that no other card covers (top, bottom and left of
    each, the right of the king) shows the card's grey outline along its whole length, clear of
    the rounded corners, within a device pixel of where the side lies exactly."""
    scale = table.session.scale
    (ox, oy), (ux, uy) = device_origin(table.session)

    def device_x(unit):
        return ox + (table.origin[0] + unit - ux) * scale

    def device_y(unit):
        return oy + (table.origin[1] + unit - uy) * scale

    def lost(edge, start, end, across):
        """How many device pixels along a side see no outline near it."""
        band = range(math.floor(edge) - 1, math.floor(edge) + 2)
        return sum(1 for along in range(math.ceil(start), math.floor(end))
                   if not any(is_outline(device.at(along, o) if across else device.at(o, along))
                              for o in band))

    missing = []
    for index in range(CARD_COUNT):
        left = 30 + 93 * index + PICTURE_IN_SQUARE[0]
        top = 80 + PICTURE_IN_SQUARE[1]
        right = left + PICTURE[0] if index == KING else left + 93
        sides = {"top": lost(device_y(top), device_x(left + 10), device_x(right - 10), True),
                 "bottom": lost(device_y(top + PICTURE[1] - 1), device_x(left + 10),
                                device_x(right - 10), True),
                 "left": lost(device_x(left), device_y(top + 10),
                              device_y(top + PICTURE[1] - 10), False)}
        if index == KING:
            sides["right"] = lost(device_x(left + PICTURE[0] - 1), device_y(top + 10),
                                  device_y(top + PICTURE[1] - 10), False)
        missing += [f"card {index + 1} {side}: {count} px" for side, count in sides.items()
                    if count]
    require(not missing, f"every uncovered side of every card shows its outline at scale "
            f"{scale:g}", "outline pixels all along each side", ", ".join(missing))


PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def drawn_pixels(path):
    """A drawing of the program's own, pixel by pixel as 0xAARRGGBB."""
    from PIL import Image  # only the checks that compare with the drawings need it
    with Image.open(path) as picture:
        rgba = picture.convert("RGBA")
        return rgba.size, [(a << 24) | (r << 16) | (g << 8) | b for r, g, b, a in rgba.getdata()]


def check_window_icon(table):
    """The window offers the window manager its icon at the sizes drawn, each exactly as
    drawn, never one rescaled from another; between whole scales every drawn size."""
    scale = table.session.scale
    offered = table.session.properties.icons(table.window)
    drawn = {size: drawn_pixels(os.path.join(PICTURES, "icons", f"cardtable-{size}.png"))[1]
             for size in ICON_SIZES}
    sizes = sorted({(w, h) for w, h, _ in offered})
    require(offered and all(w == h and w in drawn for w, h, _ in offered),
            f"the window's icons at scale {scale:g} are of the drawn sizes",
            f"among {', '.join(map(str, ICON_SIZES))} px", sizes)
    # Where a pixel is not fully opaque, its colour is only as exact as the alpha allows.
    wrong = [w for w, _, pixels in offered
             if any(p != d if d >> 24 == 0xFF else p >> 24 != d >> 24
                    for p, d in zip(pixels, drawn[w]))]
    require(not wrong, f"each icon offered at scale {scale:g} is its drawing, pixel for pixel",
            "every pixel as drawn", f"rescaled or changed: {wrong} px")
    if scale != int(scale):
        require(sizes == [(v, v) for v in ICON_SIZES],
                f"between whole scales ({scale:g}) every drawn size is offered",
                ", ".join(map(str, ICON_SIZES)), sizes)


HELP_GLYPH = (341, 9, 18, 18)  # inside the help button, where the style lays its glyph


def check_help_glyph(table, device):
    """The help button's glyph is copied from a drawing, never smoothed: every pixel of it
    that is not the button's face is one of the drawing's colours."""
    scale = table.session.scale
    (ox, oy), (ux, uy) = device_origin(table.session)
    colours = set()
    for name in ("help.png", "help@2x.png", "help@3x.png"):
        colours.update(p & 0xFFFFFF for p in
                       drawn_pixels(os.path.join(PICTURES, "pictures", name))[1])
    # A device pixel in from each side of the glyph's place, wherever it falls between pixels.
    x, y, width, height = HELP_GLYPH
    left = math.ceil(ox + (table.origin[0] + x - ux) * scale) + 1
    top = math.ceil(oy + (table.origin[1] + y - uy) * scale) + 1
    right = math.floor(ox + (table.origin[0] + x + width - ux) * scale) - 1
    bottom = math.floor(oy + (table.origin[1] + y + height - uy) * scale) - 1
    # The face is one colour a row, the commonest along the button's row.
    bx, _, bw, _ = HELP_BUTTON
    button = range(math.ceil(ox + (table.origin[0] + bx - ux) * scale),
                   math.floor(ox + (table.origin[0] + bx + bw - ux) * scale))
    glyph = []
    for row in range(top, bottom):
        along = [device.at(column, row) for column in button]
        face = max(set(along), key=along.count)
        glyph += [p for p in (device.at(column, row) for column in range(left, right))
                  if p != face]
    foreign = {p for p in glyph if p not in colours}
    least = (right - left) * (bottom - top) // 3
    require(len(glyph) >= least and not foreign,
            f"the help glyph at scale {scale:g} shows only its drawing's colours",
            f"only the drawing's colours, on at least {least} px",
            f"{len(glyph)} px, {len(set(glyph))} colours, {len(foreign)} not drawn")


def scenario_dense_start(table, screen):
    """On a denser screen every card is found by its colour key, its outline shows on every
    side no other card covers, and inside the king detail finer than a unit shows, at rest and
    turned by 37.5° about its middle."""
    check_start(table, screen)
    device = table.keep(table.session.grab_device(), "device-pixels")
    if not getattr(table.session, "resamples", False):
        # What the compositor shows is its own resampling of the program's pixels.
        check_outlines(table, device)
        check_help_glyph(table, device)
    if hasattr(table.session, "properties"):
        check_window_icon(table)
    check_finer_detail(table, device, table.session.units(device), 0)
    after = incline_king(table, screen, 37.5)
    check_king_inclined(table, after, 37.5)
    device = table.keep(table.session.grab_device(), "turned-device-pixels")
    check_finer_detail(table, device, table.session.units(device), 37.5)
    cards = table.cards(table.session.units(device), leave_out=[table.help_box()])
    require(all(cards[index] for index in range(CARD_COUNT)),
            "every card is still found by its colour key", "pixels of all five cards",
            describe_cards(cards))


def scenario_dense_slide(table, screen):
    """On a denser screen a left drag by (20, 8) units moves exactly the king's pixels, unit
    by unit and device pixel by device pixel."""
    before = check_start(table, screen)
    before_device = device_cards(table, table.session.grab_device())
    offset = (20, 8)
    slide(table, screen, before, KING, offset)
    device = table.keep(table.session.grab_device(), "slid-device-pixels")
    after = table.cards(table.session.units(device), leave_out=[table.help_box()])
    if getattr(table.session, "resamples", False):
        # What the compositor shows is its own resampling of the program's pixels.
        check_slid(table, before, after, KING, offset, RESAMPLING_SLACK)
        return
    check_slid(table, before, after, KING, offset)
    scale = table.session.scale
    shift = (round(offset[0] * scale), round(offset[1] * scale))
    moved = {(x + shift[0], y + shift[1]): c for (x, y), c in before_device[KING].items()}
    seen = device_cards(table, device)[KING]
    wrong = [p for p in moved if seen.get(p) != moved[p]]
    extra = [p for p in seen if p not in moved]
    require(moved and not wrong and not extra,
            f"the king's device pixels moved by {shift}, colour for colour",
            f"{len(moved)} px at {bounding_box(moved) if moved else '-'}",
            f"{len(seen)} px, {len(wrong)} not moved so, {len(extra)} extra")


def scenario_dense_slide_device(table, screen):
    """On a screen of a fractional scale a drag of (24, 12) device pixels, a device pixel or two
    a step, moves the king by the whole units nearest the pointer's movement ((19, 10) at 1.25,
    (14, 7) at 1.75), not by the difference of two places each rounded to a unit."""
    before = check_start(table, screen)
    session = table.session
    grip = table.spot_on(screen, before, KING, table.middle(KING), 3)
    table.take(grip, LEFT)
    start = session._device(*table.to_screen(*grip))
    device, steps = (24, 12), 12
    for n in range(1, steps + 1):
        XSession.move(session, start[0] + device[0] * n // steps, start[1] + device[1] * n // steps)
        time.sleep(0.02)
    session.release(LEFT)
    after = table.keep(table.wait_for_stillness(), "slid-device")
    offset = tuple(round_half_even(v / session.scale) for v in device)
    # The picture now lies between device pixels other than before, so its units are read
    # afresh: its place is exact, its edges may gain or lose a unit.
    was = bounding_box(before[KING])
    now = bounding_box(table.cards(after, leave_out=[table.help_box()])[KING])
    require(now[:2] == (was[0] + offset[0], was[1] + offset[1])
            and all(abs(a - b) <= 1 for a, b in zip(now[2:], was[2:])),
            f"the king moved by {offset} units for {device} device pixels",
            (was[0] + offset[0], was[1] + offset[1], *was[2:]), now)


def scenario_slide_out(table, screen):
    """A left drag that takes the king past the window's right edge and back: outside the
    window no card is under the pointer and the king waits; once the pointer is back on it
    the king lies exactly where the drag put it."""
    before = check_start(table, screen)
    grip = table.spot_on(screen, before, KING, table.middle(KING), 2 * table.scale)
    step = 20 * table.scale
    beyond = CLIENT_SIZE[0] * table.scale + 5 * step
    offset = (100 * table.scale, 0)
    table.take(grip, LEFT)
    way = [*range(grip[0] + step, beyond, step), *range(beyond, grip[0] + offset[0], -step),
           grip[0] + offset[0]]
    move_through(table, [table.to_screen(x, grip[1]) for x in way])
    table.session.release(LEFT)
    after = table.keep(table.wait_for_stillness(), "back")
    check_slid(table, before, table.cards(after, leave_out=[table.help_box()]), KING, offset)


def scenario_window_position(table, screen):
    """No Wayland client learns where its window lies on the screen: the status bar's screen
    position at a press is the pointer's place in the window. A press at (150, 150) in the
    window reads as a move over the king's square at (150, 150) in that square does, before
    the move names the card."""
    check_start(table, screen)
    pressed_at = (150, 150)
    table.take(pressed_at, LEFT)
    pressed = table.status_pixels(table.shot("pressed"))
    table.session.release(LEFT)
    left, top, _, _ = table.square(KING)
    hover = (left + pressed_at[0], top + pressed_at[1])
    shown = table.status_after_move(hover)
    require(shown, "a move over the king shows in the status bar", "the status bar changes",
            "the same status bar")
    table.shot("over-the-king")
    # The text, short of the size grip at the bar's right end.
    text_width = len(pressed[0]) - 30 * table.scale
    background = max(set(pressed[-1]), key=list(pressed[-1]).count)

    def ink(rows):
        return sorted({x for row in rows for x, v in enumerate(row[:text_width])
                       if v != background})
    pressed_ink, hover_ink = ink(pressed), ink(shown)
    require(pressed_ink and hover_ink and hover_ink[-1] > pressed_ink[-1] + 10,
            "the move's text goes on past the press's",
            f"ink beyond column {pressed_ink[-1] if pressed_ink else '-'}",
            f"ink up to column {hover_ink[-1] if hover_ink else '-'}")
    end = pressed_ink[-1] + 1
    differing = [x for x in range(end) if any(p[x] != h[x] for p, h in zip(pressed, shown))]
    require(not differing, "the press's position reads as the same numbers as the move's",
            f"the status bar's first {end} columns alike",
            f"{len(differing)} columns differ, e.g. {differing[:5]}")


def frame_close_button(screen, area):
    """The middle of the close button of the frame a window draws itself round the window
    drawn at area, read off the screen: the client area's top is the top bar's, just above
    where the table's teal begins; the frame's title bar is what lies above it, and its
    rightmost button is the close button. None if there is no such title bar."""
    left, top, width, height = area
    teal_rows = [y for y in range(top, top + height) if TEAL in screen.row(y, left, left + width)]
    if not teal_rows or teal_rows[0] - TOP_BAR <= top:
        return None
    client_top = teal_rows[0] - TOP_BAR
    # The title bar's middle half: clear of the frame's outline above and of the top bar below,
    # and its right half, clear of the window's icon.
    rows = [screen.row(y, left + width // 2, left + width)
            for y in range(top + (client_top - top) // 4, top + 3 * (client_top - top) // 4)]
    if not rows:
        return None
    background = max(set(rows[0]), key=list(rows[0]).count)
    ink = [x for x in range(width - width // 2) if any(row[x] != background for row in rows)]
    if not ink:
        return None
    # The close button's ink: the last run of columns with ink, gaps of a pixel or two inside
    # one button's picture allowed.
    first = len(ink) - 1
    while first > 0 and ink[first] - ink[first - 1] <= 3:
        first -= 1
    return (left + width // 2 + (ink[first] + ink[-1]) // 2, (top + client_top) // 2)


def scenario_own_frame(table, program, env):
    """Where the compositor draws no frame, Qt draws the window's own; its close button ends
    the program with success and takes the window away."""
    session = table.session
    session.start_program(program, env)
    windows = wait_until(session.visible_windows, WAIT)
    require(len(windows) == 1, "the program shows one window", "one window", windows)

    def framed():
        first = table.grab()
        area = table.drawn_area(first)
        time.sleep(0.05)
        still = area and area[2] > CLIENT_SIZE[0] // 2 and table.drawn_area(table.grab()) == area
        return area if still else None
    area = wait_until(framed, WAIT)
    require(area, "the window shows with its own frame", "a still window", "nothing still")
    shown = table.shot("own-frame")
    close_button = frame_close_button(shown, area)
    require(close_button, "the frame's title bar above the window's top bar shows a close "
            "button on its right", "a title bar with buttons", f"none in the window at {area}")
    session.click(*close_button)
    status = session.wait_for_exit(WAIT)
    require(status == 0, "the frame's close button ends the program with success",
            "exit status 0", "still running" if status is None else f"exit status {status}"
            f"\n{session.program_output()}")
    after = table.shot("closed")
    require(table.drawn_area(after) is None, "the window is gone once closed",
            "the bare screen", f"something drawn at {table.drawn_area(after)}")


scenario_own_frame.starts_program = True


DESKTOP_ENTRIES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging")
RENAMED_PROGRAM = "table-de-cartes"


def scenario_application_id(table, screen):
    """Started from a program file of another name, the window still names the installed
    desktop entry as its application id, so a dock shows the entry's icon and name; its
    title shows no text."""
    check_window_and_table(table, screen)
    entries = sorted(f[:-len(".desktop")] for f in os.listdir(DESKTOP_ENTRIES)
                     if f.endswith(".desktop"))
    require(len(entries) == 1, "the program installs one desktop entry", "one", entries)
    require(os.path.basename(table.session.program.args[0]) == RENAMED_PROGRAM,
            "the program runs from a file of another name", RENAMED_PROGRAM,
            table.session.program.args[0])
    app_id = table.session.app_id(table.window)
    require(app_id == entries[0], "the window's application id names the desktop entry",
            repr(entries[0]), repr(app_id))
    title = table.session.window_name(table.window)
    require(title is not None and title.strip() == "", "the window's title shows no text",
            "blank", repr(title))


def scenario_16_bit(table, program, env):
    """On a 16-bit display, whose screen folds the key's colours 251-255 to 255, the program
    still reads each card by its own colour: over each of the first four cards the status
    bar names a card of its own, and a left drag on the king moves the king, not the ace."""
    screen = table.keep(table.start(program, env, keyed=False), "start")
    # Points on the visible part of cards 0 to 3 that lie, each, at the same place of the
    # next card's square, which receives the move: the bar's texts differ in the card alone.
    in_square = (30, 120)
    statuses = []
    for index in range(CARD_COUNT - 1):
        left, top, _, _ = table.square(index + 1)
        shown = table.status_after_move((left + in_square[0], top + in_square[1]))
        table.shot(f"over-card-{index}")
        require(shown, f"the status bar names card {index} when the pointer comes over it",
                "a text of its own", "the text it showed over the card before")
        statuses.append(shown)
    width = len(statuses[0][0])
    differing = [x for x in range(width)
                 if len({tuple(rows[y][x] for y in range(len(rows))) for rows in statuses}) > 1]
    background = max(set(statuses[0][-1]), key=list(statuses[0][-1]).count)
    ink = [x for x in range(width - 30 * table.scale)
           if any(v != background for rows in statuses for v in (row[x] for row in rows))]
    require(differing and ink and differing[0] > ink[-1] - 12 * table.scale,
            "over each card the status bar's text differs in its last figure alone, the card",
            f"columns differing after {ink[-1] - 12 * table.scale if ink else '-'}",
            f"columns {differing[:1]} to {differing[-1:]} differing")
    table.session.move(*table.to_screen(*table.s(*BARE_TABLE)))
    screen = table.wait_for_stillness()
    # The king, on top, shows its whole picture; the ace its strip left of the ten.
    king = table.upright_picture(KING)
    ace = table.visible_at_start(0)
    offset = table.s(10, 5)
    grip = table.middle(KING)
    table.take(grip, LEFT)
    table.session.move(*table.to_screen(grip[0] + offset[0], grip[1] + offset[1]))
    table.session.release(LEFT)
    after = table.changed(screen, "slid", "the king slides under a left drag")
    inset = 3 * table.scale

    def points(rect):
        left, top, width, height = rect
        return [(x, y) for y in range(top + inset, top + height - inset)
                for x in range(left + inset, left + width - inset)
                if not inside(table.help_box(), x, y)]
    lost = [(x, y) for x, y in points(king)
            if table.client(after, x + offset[0], y + offset[1]) != table.client(screen, x, y)]
    require(not lost, f"the king's picture moved by {offset}", "every pixel moved with it",
            f"{len(lost)} px not, e.g. {lost[:3]}")
    moved = [p for p in points(ace) if table.client(after, *p) != table.client(screen, *p)]
    require(not moved, "the ace stays where it lay", "its pixels unchanged",
            f"{len(moved)} px changed, e.g. {moved[:3]}")
    table.close_and_expect_success()


scenario_16_bit.starts_program = True


def scenario_palette_screen(table, program, env):
    """On a screen of 8 bits a pixel, where the toolkit cannot paint, the program ends at
    start with exit status 1, saying why in French, instead of crashing in its first paint."""
    table.session.start_program(program, env)
    status = table.session.wait_for_exit(WAIT)
    output = table.session.program_output()
    require(status == 1, "the program ends at start on a palette screen", "exit status 1",
            "still running" if status is None else f"exit status {status}\n{output}")
    require("ne peut pas s'afficher sur cet écran de 8 bits par pixel" in output,
            "the program says why it ends", "the reason, in French",
            output.strip() or "no output")


scenario_palette_screen.starts_program = True


NORMAL_SCREEN = (1280, 800)
DENSE_SCREEN = (2560, 1600)

SCENARIOS = {
    "start": (scenario_start, 1),
    "slide": (scenario_slide, 1),
    "slide-far": (scenario_slide_far, 1),
    "slide-quick": (scenario_slide_quick, 1),
    "turn": (scenario_turn, 1),
    "turn-covered": (scenario_turn_covered, 1),
    "front": (scenario_front, 1),
    "fan": (scenario_fan, 1),
    "help": (scenario_help, 1),
    "incline": (scenario_incline, 1),
    "error-box": (scenario_error, 1),
    "close": (scenario_close, 1),
    "title": (scenario_title, 1),
    "captions": (scenario_captions, 1),
    "scaled-start": (scenario_dense_start, 2),
    "scaled-slide": (scenario_dense_slide, 2),
    "16-bit": (scenario_16_bit, 1),
    "palette-screen": (scenario_palette_screen, 1),
}
# The scales between, where a unit of the table is one or two device pixels wide.
for _scale in (1.25, 1.5, 1.75):
    SCENARIOS[f"scaled-start-{_scale:g}"] = (scenario_dense_start, _scale)
    SCENARIOS[f"scaled-slide-{_scale:g}"] = (scenario_dense_slide, _scale)
    SCENARIOS[f"scaled-slide-device-{_scale:g}"] = (scenario_dense_slide_device, _scale)

# The screens of fewer bits a pixel than the usual 24.
SCREEN_DEPTHS = {"16-bit": 16, "palette-screen": 8}


# The scenarios that also run under a window manager, where placing, framing and the
# keyboard's way back from the error box are the manager's.
WINDOW_MANAGER_SCENARIOS = ("start", "fan", "error-box")


# The same scenarios on a Wayland compositor, the program on Qt's Wayland platform.
WAYLAND_SCENARIOS = {
    "wayland-" + name: SCENARIOS[name]
    for name in ("start", "slide", "slide-far", "turn", "turn-covered", "front", "fan", "incline",
                 "error-box", "close")
}
WAYLAND_SCENARIOS["wayland-slide-out"] = (scenario_slide_out, 1)
WAYLAND_SCENARIOS["wayland-window-position"] = (scenario_window_position, 1)
WAYLAND_SCENARIOS["wayland-application-id"] = (scenario_application_id, 1)
WAYLAND_SCENARIOS["wayland-own-frame-close"] = (scenario_own_frame, 1)
WAYLAND_SCENARIOS["wayland-scaled-start"] = (scenario_dense_start, 1.5)
WAYLAND_SCENARIOS["wayland-scaled-slide"] = (scenario_dense_slide, 1.5)
WAYLAND_SCENARIOS["wayland-scaled-start-2"] = (scenario_dense_start, 2)
WAYLAND_SCENARIOS["wayland-scaled-slide-2"] = (scenario_dense_slide, 2)


def run(name, program, shots, pointer=None, window_manager=False, window_picture=None):
    wayland = name in WAYLAND_SCENARIOS
    scenario, scale = (WAYLAND_SCENARIOS if wayland else SCENARIOS)[name]
    number = list(WAYLAND_SCENARIOS if wayland else SCENARIOS).index(name) + 1
    prefix = f"{'w' if wayland else 'wm-' if window_manager else ''}{number:02d}-{name}"
    logs = os.path.join(shots, "logs", prefix)
    os.makedirs(logs, exist_ok=True)
    for old in os.listdir(shots):
        if old.startswith(prefix + "-") and old.endswith(".png"):
            os.remove(os.path.join(shots, old))
    if wayland:
        env = {}
        if scenario is scenario_application_id:
            renamed = os.path.join(logs, RENAMED_PROGRAM)
            shutil.copy2(program, renamed)
            program = renamed
        # The session gives the screen in the desktop's units, whatever the output's scale.
        session = WaylandSession(NORMAL_SCREEN, logs, pointer, scale,
                                 client_frames=scenario is scenario_own_frame)
        scale = 1
    else:
        env = {}
        if scale == 1:
            session = XSession(NORMAL_SCREEN, logs, window_manager,
                               SCREEN_DEPTHS.get(name, 24))
        else:
            # The session gives the screen in the program's units, whatever its scale.
            session = ScaledXSession(DENSE_SCREEN, logs, scale)
            scale = 1
    with session:
        table = Table(session, scale, shots, prefix)
        try:
            if getattr(scenario, "starts_program", False):
                scenario(table, program, env)
                return
            screen = table.keep(table.start(program, env), "start")
            if window_picture:
                keep_window(table, screen, window_picture)
            scenario(table, screen)
            if not name.endswith("close"):
                table.close_and_expect_success()
        except CheckFailed:
            if session.server is not None and session.server.poll() is None:
                table.shot("failed")
            raise


def keep_window(table, screen, path):
    """The window alone, as the project shows it to newcomers, every pixel of its screen."""
    left, top = table.origin
    width, height = table.s(*CLIENT_SIZE)
    scale = getattr(table.session, "scale", 1)
    if scale != 1:
        screen = table.session.grab_device()
        (ox, oy), (ux, uy) = device_origin(table.session)
        left, top = ox + round((left - ux) * scale), oy + round((top - uy) * scale)
        width, height = round(width * scale), round(height * scale)
    pixels = array.array("I")
    for y in range(top, top + height):
        pixels.extend(screen.row(y, left, left + width))
    Screen(width, height, pixels).save_png(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--list", action="store_true", help="name every scenario and stop")
    parser.add_argument("--window-manager", action="store_true",
                        help="run under openbox (with --list: name the scenarios that do)")
    parser.add_argument("--program", help="the built card table program")
    parser.add_argument("--screenshots", help="where each step's screen is kept")
    parser.add_argument("--window-picture", help="also keep the window at the start here")
    parser.add_argument("--pointer", help="the built virtual pointer, for Wayland")
    parser.add_argument("scenario", nargs="?", choices=[*SCENARIOS, *WAYLAND_SCENARIOS])
    arguments = parser.parse_args()
    if arguments.list:
        print("\n".join(WINDOW_MANAGER_SCENARIOS if arguments.window_manager
                        else [*SCENARIOS, *WAYLAND_SCENARIOS]))
        return 0
    if not (arguments.program and arguments.screenshots and arguments.scenario):
        parser.error("--program, --screenshots and a scenario are needed")
    exit_on_signals()
    os.makedirs(arguments.screenshots, exist_ok=True)
    started = time.monotonic()
    try:
        run(arguments.scenario, arguments.program, arguments.screenshots, arguments.pointer,
            arguments.window_manager, arguments.window_picture)
    except CheckFailed as failure:
        print(f"FAILED {arguments.scenario}: {failure}", file=sys.stderr)
        return 1
    except Exception:
        traceback.print_exc()
        return 2
    print(f"passed {arguments.scenario} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
