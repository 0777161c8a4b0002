# SPDX-License-Identifier: MIT
"""The card table driven as a user drives it, on a private X server, under a window manager or
on a private Wayland compositor, at a scale of 1 or on a denser screen: real pointer and keys
in, the real screen read back and every card found by the colour key. Each test has its own
server and program, and keeps its screens under the run's screenshots."""

import os
import time

import pytest

from processes import require, wait_until
from table import (BARE_TABLE, CARD_NUMBER_BOX, DESKTOP_ENTRIES, FAN_BUTTON, HELP_BUTTON, LEFT,
                   RED, RENAMED_PROGRAM, RESAMPLING_SLACK, RIGHT, WAIT, arc, bounding_box,
                   box_pixels, check_box_over_table, check_finer_detail, check_help_glyph,
                   check_king_inclined, check_managed_start, check_outlines, check_quarter_turn,
                   check_slid, check_start, check_turn_way, check_window_and_table,
                   check_window_icon, describe_cards, device_cards, frame_close_button,
                   incline_king, ink_columns, inside, move_through, radius_on, slide, turned_box,
                   turned_rect_contains)
from table_model import (CARD_COUNT, CLIENT_PLACE, CLIENT_SIZE, KING, PICTURE, SQUARE,
                         STATUS_TOP, TEAL, TOP_BAR, fan_centre, fan_place)
from xsession import XSession

X, WM, WAYLAND = "x", "wm", "wayland"


def on(*desktops):
    """The same test on each of the desktops given, at a scale of 1."""
    return pytest.mark.parametrize("desktop", desktops)


def scaled(*places):
    """The same test on each desktop at each scale given."""
    return pytest.mark.parametrize("desktop, scale", places)


@on(X, WM, WAYLAND)
def test_start(started):
    """At start: the window in place, the five cards in their row, the help text shown; and
    the icon, which follows the first paint, offered to the desktop."""
    table, screen = started
    check_start(table, screen)
    if getattr(table.session, "properties", None) is not None:
        icon = wait_until(lambda: table.session.properties.values(table.window, "_NET_WM_ICON"),
                          WAIT)
        require(icon and len(icon) > 2 and icon[0] in (16, 22, 24, 32, 48, 64, 128, 256)
                and icon[0] == icon[1], "the window offers the program's icon to the desktop",
                "_NET_WM_ICON, a drawn size first", icon[:2] if icon else "none")
    if table.session.window_manager:
        check_managed_start(table)


@on(X, WAYLAND)
def test_slide(started):
    """A left drag of the king by (10, 5) in one move moves exactly the king's pixels."""
    table, screen = started
    before = check_start(table, screen)
    offset = (10, 5)
    after = slide(table, screen, before, KING, offset)
    check_slid(table, before, table.cards(after, leave_out=[table.help_box()]), KING, offset)


@on(X, WAYLAND)
def test_slide_far(started):
    """A slow left drag in small steps far past the card's square: the card keeps up."""
    table, screen = started
    before = check_start(table, screen)
    step = (6, 3)
    steps = 50
    grip = table.spot_on(screen, before, KING, table.middle(KING), 2 * max(step) + 1)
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
    require(total[0] > SQUARE, "the drag goes past the card's square",
            f"more than {SQUARE} px", total)
    check_slid(table, before, table.cards(after, leave_out=[table.help_box()]), KING, total)


@on(X, WAYLAND)
def test_turn(started):
    """A right drag a quarter round the king's middle turns the king a quarter, clockwise
    as the pointer went."""
    table, screen = started
    before = check_start(table, screen)
    centre = table.middle(KING)
    radius = radius_on(table, before, KING, centre, (1, 0), (50, 48, 52, 45, 55, 40, 60))
    table.take((centre[0] + radius, centre[1]), RIGHT)
    move_through(table, arc(table, centre, radius, 0, 30, 10)[1:])
    partly = table.changed(screen, "turning", "the king turns under a right drag")
    check_turn_way(table, table.cards(partly, leave_out=[table.help_box()])[KING], KING,
                   clockwise=True)
    move_through(table, arc(table, centre, radius, 30, 90, 20)[1:])
    table.session.release(RIGHT)
    after = table.changed(partly, "turned", "the king goes on turning")
    check_quarter_turn(table, before, table.cards(after, leave_out=[table.help_box()]), KING)


@on(X, WAYLAND)
def test_turn_covered(started):
    """A right drag on the queen's strip, where the king's square lies on top, turns the
    queen (the card under the cursor) a quarter about her own middle."""
    table, screen = started
    queen = KING - 1
    before = check_start(table, screen)
    centre = table.middle(queen)
    king_square = table.square(KING)
    # Points left of the queen's middle but inside the king's square: the king's control
    # gets the press while the cursor is over the queen.
    reach = centre[0] - king_square[0]
    radii = [r for r in (30, 28, 32, 26, 33, 24, 22) if r < reach]
    radius = radius_on(table, before, queen, centre, (-1, 0), radii)
    table.take((centre[0] - radius, centre[1]), RIGHT)
    move_through(table, arc(table, centre, radius, 180, 90, 30)[1:])
    table.session.release(RIGHT)
    after_screen = table.changed(screen, "turned", "the queen turns under a right drag")
    after = table.cards(after_screen, leave_out=[table.help_box()])
    pixels = after[queen]
    width = PICTURE[0]
    box = bounding_box(pixels) if pixels else None
    seen = "no queen pixels"
    if box:
        # The angle whose turned card is as high as the queen shows.
        square = table.square(queen)
        turn = min(range(91), key=lambda a: abs(turned_box(square, a)[3] - box[3]))
        seen = f"{box[3]} high at {box}, as a turn of about {turn}° gives"
    require(box and abs(box[3] - width) <= 3,
            "the queen lies a quarter turned: her visible part is a card's width high",
            f"about {width} high", seen)
    strays = [p for p in pixels if not turned_rect_contains(centre, 90, p, 2)]
    require(not strays, "the queen turned about her own middle",
            f"all her pixels on a quarter-turned card about {centre}",
            f"{len(strays)} px off it, e.g. {sorted(strays)[:3]}")
    require(after[KING] == before[KING], "the king, whose control got the press, stays as it was",
            f"{len(before[KING])} px unchanged", f"{len(after[KING])} px, changed")


@on(X, WAYLAND)
def test_front(started):
    """A double-click on the jack's visible strip brings the jack to the front."""
    table, screen = started
    jack, queen = 2, 3
    before = check_start(table, screen)
    strip = table.visible_at_start(jack)
    spot = table.spot_on(screen, before, jack, (strip[0] + strip[2] // 2, strip[1] + strip[3] // 2),
                         2)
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


@on(X, WM, WAYLAND)
def test_fan(started):
    """The fan lays the cards where the window's size puts them and hides the help text."""
    table, screen = started
    check_start(table, screen)
    window, _ = table.placed()
    teal = table.teal_area(screen)
    # The fan is reckoned in the window's own units from its outer size: the frame a window
    # manager gives it, or without one the client size.
    centre = fan_centre(window[2], window[3], CLIENT_SIZE[1] - STATUS_TOP, teal[1])
    if table.session.window_manager:
        inner = fan_centre(*CLIENT_SIZE, CLIENT_SIZE[1] - STATUS_TOP, teal[1])
        require(inner != centre, "the frame moves the fan's centre", f"not at {inner}", centre)
    table.click_button(FAN_BUTTON)
    after_screen = table.changed(screen, "fan", "the fan button lays out the cards")
    shown = table.help_shown(after_screen)
    require(shown < 0.05, "the fan hides the help text", "no white box", f"{shown:.0%} white")
    cx, cy = centre[:2]
    mark = (cx - 3, cy - 3, 7, 7)
    require(table.client(after_screen, cx, cy) == RED, "the fan's centre is marked in red",
            f"red at {(cx, cy)}", f"{table.client(after_screen, cx, cy):06x}")
    cards = table.cards(after_screen, leave_out=[mark])
    for index in range(CARD_COUNT):
        angle, left, top = fan_place(centre, index, CARD_COUNT)
        square = table.square(index, left, top)
        middle = (square[0] + square[2] / 2, square[1] + square[3] / 2)
        pixels = cards[index]
        require(len(pixels) > 0.1 * PICTURE[0] * PICTURE[1],
                f"card {index} shows in the fan", "a good part of the card", f"{len(pixels)} px")
        strays = [p for p in pixels if not turned_rect_contains(middle, angle, p, 2)]
        require(not strays, f"card {index} lies in its fan square {square} inclined {angle:g}°",
                "every pixel on the card there",
                f"{len(strays)} px off it, e.g. {sorted(strays)[:3]}; {describe_cards(cards)}")
    top_card = cards[CARD_COUNT - 1]
    angle, left, top = fan_place(centre, CARD_COUNT - 1, CARD_COUNT)
    expected_box = turned_box(table.square(CARD_COUNT - 1, left, top), angle)
    box = bounding_box(top_card)
    require(all(abs(a - b) <= 3 for a, b in zip(box, expected_box)),
            "the last card lies whole on top of the fan", expected_box, box)


@on(X)
def test_help(started):
    """The help button hides the help text and shows it again."""
    table, screen = started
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


@on(X, WAYLAND)
def test_incline(started):
    """Card number 5, angle 90 and Enter turn the king a quarter."""
    table, screen = started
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


@on(X, WM, WAYLAND)
def test_error_box(started):
    """A card number that is no integer brings up an error box; once it is closed with
    Return the table goes on working."""
    table, screen = started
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
    left, top = table.to_screen(0, TOP_BAR)
    right, bottom = table.to_screen(*CLIENT_SIZE)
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


@on(X, WAYLAND)
def test_close(started):
    """Closing the window ends the program with success and takes the window away."""
    table, screen = started
    check_start(table, screen)
    table.close_and_expect_success()
    after = table.shot("closed")
    require(table.drawn_area(after) is None, "the window is gone once closed",
            "the bare root window", f"something drawn at {table.drawn_area(after)}")


@on(X)
def test_title(started):
    """The main window carries no title text."""
    table, screen = started
    check_window_and_table(table, screen)
    title = table.session.window_name(table.window)
    require(title is not None and title.strip() == "", "the main window's title shows no text",
            "blank", repr(title))


@on(X)
def test_captions(started):
    """The top bar shows its captions whole, in the font it was laid out in: the first label
    ends clear of the card-number box, and each button's caption clear of its frame. A wider
    fallback font runs the label under the box and the captions into the frames."""
    table, screen = started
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


@scaled((X, 2), (X, 1.25), (X, 1.5), (X, 1.75), (WAYLAND, 1.5), (WAYLAND, 2))
def test_dense_start(started):
    """On a denser screen every card is found by its colour key, its outline shows on every
    side no other card covers, and inside the king detail finer than a unit shows, at rest and
    turned by 37.5° about its middle."""
    table, screen = started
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


@scaled((X, 2), (X, 1.25), (X, 1.5), (X, 1.75), (WAYLAND, 1.5), (WAYLAND, 2))
def test_dense_slide(started):
    """On a denser screen a left drag by (20, 8) units moves exactly the king's pixels, unit
    by unit and device pixel by device pixel."""
    table, screen = started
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


@scaled((X, 1.25), (X, 1.5), (X, 1.75))
def test_dense_slide_device(started):
    """On a screen of a fractional scale a drag of (24, 12) device pixels, a device pixel or two
    a step, moves the king by the whole units nearest the pointer's movement ((19, 10) at 1.25,
    (14, 7) at 1.75), not by the difference of two places each rounded to a unit."""
    table, screen = started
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
    offset = tuple(round(v / session.scale) for v in device)
    # The picture now lies between device pixels other than before, so its units are read
    # afresh: its place is exact, its edges may gain or lose a unit.
    was = bounding_box(before[KING])
    now = bounding_box(table.cards(after, leave_out=[table.help_box()])[KING])
    require(now[:2] == (was[0] + offset[0], was[1] + offset[1])
            and all(abs(a - b) <= 1 for a, b in zip(now[2:], was[2:])),
            f"the king moved by {offset} units for {device} device pixels",
            (was[0] + offset[0], was[1] + offset[1], *was[2:]), now)


@on(WAYLAND)
def test_slide_out(started):
    """A left drag that takes the king past the window's right edge and back: outside the
    window no card is under the pointer and the king waits; once the pointer is back on it
    the king lies exactly where the drag put it."""
    table, screen = started
    before = check_start(table, screen)
    grip = table.spot_on(screen, before, KING, table.middle(KING), 2)
    step = 20
    beyond = CLIENT_SIZE[0] + 5 * step
    offset = (100, 0)
    table.take(grip, LEFT)
    way = [*range(grip[0] + step, beyond, step), *range(beyond, grip[0] + offset[0], -step),
           grip[0] + offset[0]]
    move_through(table, [table.to_screen(x, grip[1]) for x in way])
    table.session.release(LEFT)
    after = table.keep(table.wait_for_stillness(), "back")
    check_slid(table, before, table.cards(after, leave_out=[table.help_box()]), KING, offset)


@on(WAYLAND)
def test_window_position(started):
    """No Wayland client learns where its window lies on the screen: the status bar's screen
    position at a press is the pointer's place in the window. A press at (150, 150) in the
    window reads as a move over the king's square at (150, 150) in that square does, before
    the move names the card."""
    table, screen = started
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
    text_width = len(pressed[0]) - 30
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


@on(WAYLAND)
@pytest.mark.client_frames
def test_own_frame_close(unstarted, program):
    """Where the compositor draws no frame, Qt draws the window's own; its close button ends
    the program with success and takes the window away."""
    table, env = unstarted, {}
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




@on(WAYLAND)
@pytest.mark.renamed_program
def test_application_id(started):
    """Started from a program file of another name, the window still names the installed
    desktop entry as its application id, so a dock shows the entry's icon and name; its
    title shows no text."""
    table, screen = started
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


@pytest.mark.parametrize("depth", [16])
@on(X)
def test_sixteen_bit_screen(unstarted, program):
    """On a 16-bit display, whose screen folds the key's colours 251-255 to 255, the program
    still reads each card by its own colour: over each of the first four cards the status
    bar names a card of its own, and a left drag on the king moves the king, not the ace."""
    table, env = unstarted, {}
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
    ink = [x for x in range(width - 30)
           if any(v != background for rows in statuses for v in (row[x] for row in rows))]
    require(differing and ink and differing[0] > ink[-1] - 12,
            "over each card the status bar's text differs in its last figure alone, the card",
            f"columns differing after {ink[-1] - 12 if ink else '-'}",
            f"columns {differing[:1]} to {differing[-1:]} differing")
    table.session.move(*table.to_screen(*BARE_TABLE))
    screen = table.wait_for_stillness()
    # The king, on top, shows its whole picture; the ace its strip left of the ten.
    king = table.upright_picture(KING)
    ace = table.visible_at_start(0)
    offset = (10, 5)
    grip = table.middle(KING)
    table.take(grip, LEFT)
    table.session.move(*table.to_screen(grip[0] + offset[0], grip[1] + offset[1]))
    table.session.release(LEFT)
    after = table.changed(screen, "slid", "the king slides under a left drag")
    inset = 3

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




@pytest.mark.parametrize("dense_screen", [(3840, 2160)], ids=["4k"])
@scaled((X, 3))
def test_edge_of_screen(unstarted, program):
    """On a 3840 x 2160 screen at a scale of 3, 1280 x 720 units, the window at its place
    would reach 30 units below the screen, its status bar out of sight: it opens moved up
    just enough, at its size, whole on the screen, every card found."""
    table = unstarted
    table.place = (CLIENT_PLACE[0], table.session.units_size[1] - CLIENT_SIZE[1])
    screen = table.keep(table.start(program, {}), "start")
    check_start(table, screen)
    table.close_and_expect_success()


@pytest.mark.parametrize("depth", [8])
@on(X)
def test_palette_screen(unstarted, program):
    """On a screen of 8 bits a pixel, where the toolkit cannot paint, the program ends at
    start with exit status 1, saying why in French, instead of crashing in its first paint."""
    table, env = unstarted, {}
    table.session.start_program(program, env)
    status = table.session.wait_for_exit(WAIT)
    output = table.session.program_output()
    require(status == 1, "the program ends at start on a palette screen", "exit status 1",
            "still running" if status is None else f"exit status {status}\n{output}")
    require("ne peut pas s'afficher sur cet écran de 8 bits par pixel" in output,
            "the program says why it ends", "the reason, in French",
            output.strip() or "no output")


