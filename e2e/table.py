# SPDX-License-Identifier: MIT
"""The card table's window as the screen shows it, and the checks the scenarios make of it:
every card found by the colour key, where it lies and how it moved or turned."""

import math
import os
import time

from pictures import drawn_pixels
from processes import CheckFailed, require, wait_until
from table_model import (CARD_COUNT, CLIENT_PLACE, CLIENT_SIZE, KING, PICTURE, SQUARE,
                         STATUS_TOP, TEAL, TOP_BAR, card_index, picture_in, row_square)

HELP_BOX = (324, 388, 381, 137)


FAN_BUTTON = (248, 7, 82, 21)


HELP_BUTTON = (338, 7, 56, 22)


BARE_TABLE = (900, 480)  # far from every card, in the row and in the fan




WHITE = 0xFFFFFF


RED = 0xFF0000


LEFT, RIGHT = 1, 3


WAIT = 10.0


class _Decoder(dict):
    def __missing__(self, colour):
        index = card_index(colour)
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


class Table:
    """The card table's window as the screen shows it. Positions are in the desktop's units
    from the window's client area (the session reads a denser screen unit by unit)."""

    def __init__(self, session, shots, prefix):
        self.session = session
        self.shots = shots
        self.prefix = prefix
        self.origin = None
        self.window = None
        self.shot_number = 0
        self.place = CLIENT_PLACE  # where the window should open, in the table's units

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
        width, height = CLIENT_SIZE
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
        x0, y0, width, height = (0, TOP_BAR, CLIENT_SIZE[0], STATUS_TOP - TOP_BAR)
        return [screen.row(top + y, left + x0, left + x0 + width) for y in range(y0, y0 + height)]

    def cards(self, screen, area=None, leave_out=()):
        """Every pixel of the table that decodes to a card: card -> {(x, y): colour}."""
        left, top = self.origin
        x0, y0, width, height = area or (0, TOP_BAR, CLIENT_SIZE[0], STATUS_TOP - TOP_BAR)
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
        return HELP_BOX

    def help_shown(self, screen):
        """The help text's white box fills its place."""
        x0, y0, width, height = self.help_box()
        inset = 3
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
        left, top, width, height = (*self.place, *CLIENT_SIZE)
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
        size = CLIENT_SIZE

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
        x0, y0, width, height = (0, STATUS_TOP, CLIENT_SIZE[0], CLIENT_SIZE[1] - STATUS_TOP)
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
            self.session.click(*self.to_screen(*BARE_TABLE))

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
        x, y, width, height = rect
        self.session.click(*self.to_screen(x + width // 2, y + height // 2))
        self.session.move(*self.to_screen(*BARE_TABLE))

    def square(self, index, left=None, top=None):
        """Card index's square: in the row at start, or with its top-left at left, top."""
        row_left, row_top, _, _ = row_square(index)
        left = row_left if left is None else left
        top = row_top if top is None else top
        return (left, top, SQUARE, SQUARE)

    def upright_picture(self, index):
        """Where card index's picture lies upright in its square in the row."""
        return picture_in(row_square(index))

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
        candidates = sorted(pixels, key=lambda p: (p[0] - near[0]) ** 2 + (p[1] - near[1]) ** 2)
        for x, y in candidates:
            if all((x + dx, y + dy) in pixels
                   for dx in range(-margin, margin + 1)
                   for dy in range(-margin, margin + 1)):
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
    expected = (*client, *CLIENT_SIZE)
    require(inside == expected, "the client area at its size inside the frame", expected, inside)
    teal = table.teal_area(screen)
    expected_teal = (0, TOP_BAR, CLIENT_SIZE[0], STATUS_TOP - TOP_BAR)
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
                         max(abs(offset[0]), abs(offset[1])) + 2)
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


def on_turned_picture(centre, angle, place, tolerance):
    """Whether a place (in units, not a pixel) lies on a card's picture turned counter-clockwise
    by angle about centre, grown by tolerance on every side (shrunk where it is negative)."""
    a = math.radians(angle)
    dx = place[0] - centre[0]
    dy = place[1] - centre[1]
    u = dx * math.cos(a) - dy * math.sin(a)
    v = dx * math.sin(a) + dy * math.cos(a)
    return abs(u) <= PICTURE[0] / 2 + tolerance and abs(v) <= PICTURE[1] / 2 + tolerance


def turned_rect_contains(centre, angle, point, tolerance):
    """Whether the middle of pixel point lies on a picture turned counter-clockwise by angle
    about centre."""
    return on_turned_picture(centre, angle, (point[0] + 0.5, point[1] + 0.5), tolerance)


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
    width, height = PICTURE
    tolerance = 3
    require(box and abs(box[2] - height) <= tolerance and abs(box[3] - width) <= tolerance,
            f"card {index} lies a quarter turned", f"about {height} wide x {width} high",
            f"{box[2]} wide x {box[3]} high" if box else "no pixels of the card")
    mx, my = table.middle(index)
    centre = (box[0] + box[2] / 2, box[1] + box[3] / 2)
    require(abs(centre[0] - mx) <= 2 and abs(centre[1] - my) <= 2,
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
    require(below > 20 if clockwise else below < -20,
            f"card {index} turns {way}", f"its leftmost point {'below' if clockwise else 'above'} "
            "its middle", f"{below:+.0f} px from the middle")


def radius_on(table, cards, index, centre, direction, radii):
    """The first radius whose point in direction from centre lies well inside card index."""
    margin = 3
    for radius in radii:
        x = centre[0] + direction[0] * radius
        y = centre[1] + direction[1] * radius
        if all((x + dx, y + dy) in cards[index]
               for dx in range(-margin, margin + 1) for dy in range(-margin, margin + 1)):
            return radius
    raise CheckFailed(f"no place on card {index} to turn it by\n"
                      f"    expected: card {index} at one of the radii {radii} from {centre}\n"
                      "    seen:     other colours there")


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


def turned_box(square, angle):
    """The bounding box of a card's picture turned by angle about its square's middle."""
    a = math.radians(angle)
    w, h = PICTURE
    bw = w * abs(math.cos(a)) + h * abs(math.sin(a))
    bh = w * abs(math.sin(a)) + h * abs(math.cos(a))
    mx, my = square[0] + square[2] / 2, square[1] + square[3] / 2
    return (round(mx - bw / 2), round(my - bh / 2), round(bw), round(bh))


def check_king_inclined(table, screen, angle):
    """The king, whole on top, lies inclined counter-clockwise by angle about its middle."""
    king = table.cards(screen, leave_out=[table.help_box()])[KING]
    expected = turned_box(table.square(KING), angle)
    seen = bounding_box(king) if king else None
    require(seen and all(abs(a - b) <= 3 for a, b in zip(seen, expected)),
            f"the king inclined by {angle}° lies about its middle", expected, seen)
    check_turn_way(table, king, KING, clockwise=False)


def box_pixels(table, window):
    """The error box's own pixels, read from the box alone, once it shows its sign, its
    message and its button."""
    shown = table.session.grab_window(window)
    colours = set(shown.pixels)
    reds = sum(1 for v in shown.pixels if (v >> 16) > 180 and ((v >> 8) & 0xFF) < 90
               and (v & 0xFF) < 90)
    darks = sum(1 for v in shown.pixels if max(v >> 16, (v >> 8) & 0xFF, v & 0xFF) < 90)
    return (shown, colours, reds, darks) if len(colours) > 3 and reds and darks else None


def check_box_over_table(table, box, outer, with_box, before):
    """The error box, frame and all, stands over the table inside the window, above it in
    the window manager's stacking, and covers the table where it lies."""
    session = table.session
    require(session.transient_for(box) == table.window, "the error box belongs to the table's "
            "window", f"transient for {table.window}", session.transient_for(box))
    bx, by, bw, bh = outer
    left, top = table.to_screen(0, TOP_BAR)
    right, bottom = table.to_screen(CLIENT_SIZE[0], STATUS_TOP)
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


CARD_NUMBER_BOX = 88  # the first label's caption ends before this box


INK = 450  # text ink: a pixel whose three channels add up to less; the bar's silver adds to 576


def ink_columns(table, screen, left, right, top, bottom):
    """The columns of a part of the top bar, in client pixels, that hold text ink."""
    rows = [screen.row(table.origin[1] + y, table.origin[0] + left, table.origin[0] + right)
            for y in range(top, bottom)]
    return [left + dx for dx in range(right - left)
            if any(sum(divmod(v >> 8, 256)) + (v & 0xFF) < INK for v in (row[dx] for row in rows))]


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
    reach = math.hypot(*PICTURE) / 2
    x0 = math.floor(ox + (centre[0] - reach - ux) * scale)
    y0 = math.floor(oy + (centre[1] - reach - uy) * scale)
    x1 = math.ceil(ox + (centre[0] + reach - ux) * scale)
    y1 = math.ceil(oy + (centre[1] + reach - uy) * scale)
    area = set()
    for y in range(y0, y1):
        for x in range(x0, x1):
            # The device pixel's middle, in units.
            middle = ((x + 0.5 - ox) / scale + ux, (y + 0.5 - oy) / scale + uy)
            if on_turned_picture(centre, angle, middle, -margin):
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
        left, top, _, _ = picture_in(row_square(index))
        # The next card covers the rest of the top and the bottom.
        right = left + PICTURE[0] if index == KING else picture_in(row_square(index + 1))[0]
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


DESKTOP_ENTRIES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging")


RENAMED_PROGRAM = "table-de-cartes"


















def keep_window(table, screen, path):
    """The window alone, as the project shows it to newcomers, every pixel of its screen."""
    left, top = table.origin
    width, height = CLIENT_SIZE
    scale = getattr(table.session, "scale", 1)
    if scale != 1:
        screen = table.session.grab_device()
        (ox, oy), (ux, uy) = device_origin(table.session)
        left, top = ox + round((left - ux) * scale), oy + round((top - uy) * scale)
        width, height = round(width * scale), round(height * scale)
    screen.crop(left, top, width, height).save_png(path)
