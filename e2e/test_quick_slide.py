# SPDX-License-Identifier: MIT
"""A quick slide with the real pointer on a real X server: a card grabbed near its edge and
pulled faster than the program reads the screen still ends where the pointer does."""

from processes import require
from table import LEFT, check_slid
from table_model import KING


def test_a_quick_slide_ends_where_the_pointer_does(table):
    screen = table.grab()
    before = table.cards(screen, leave_out=[table.help_box()])
    picture = table.upright_picture(KING)
    # 8 px inside the king's right edge, halfway down: one step of 20 px leaves the card.
    grip = (picture[0] + picture[2] - 8, picture[1] + picture[3] // 2)
    require(grip in before[KING], "the grip is on the king", "a king pixel", "another colour")
    table.take(grip, LEFT)
    steps, step = 12, 20
    # One xdotool run sends every step, 16 ms apart: about 1200 px a second, an ordinary
    # quick hand, and faster than a step is handled when the program is busy.
    moves = []
    for n in range(1, steps + 1):
        x, y = table.to_screen(grip[0] + step * n, grip[1])
        moves += ["mousemove", x, y, "sleep", "0.016"]
    table.session.xdotool(*moves)
    table.session.release(LEFT)
    after = table.keep(table.wait_for_stillness(), "quick-slide")
    check_slid(table, before, table.cards(after, leave_out=[table.help_box()]), KING,
               (steps * step, 0))
