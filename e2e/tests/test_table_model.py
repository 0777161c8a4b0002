# SPDX-License-Identifier: MIT
"""The table's model against values worked out by hand."""

import pytest

import table_model as model


@pytest.mark.parametrize("rgb, count, index", [
    # Card 4's whites, blacks, reds, yellows and blues; card 3's white and black.
    ((251, 251, 251), 5, 4), ((4, 4, 4), 5, 4), ((251, 0, 0), 5, 4), ((251, 251, 0), 5, 4),
    ((0, 0, 251), 5, 4), ((252, 252, 252), 5, 3), ((3, 3, 3), 5, 3),
    # Card 0 keeps pure white and pure black.
    ((255, 255, 255), 5, 0), ((0, 0, 0), 5, 0),
    # The key's last card is 51; 203 is no red of it.
    ((204, 0, 0), 52, 51), ((204, 0, 0), 5, -1), ((203, 0, 0), 52, -1),
    # Indices past the deck are no card.
    ((0, 0, 129), 200, 126), ((0, 0, 129), 5, -1), ((10, 10, 10), 52, 10), ((10, 10, 10), 5, -1),
    # The table, a card's silver band, a colour of no class and a white with a touch of red.
    ((0, 128, 128), 5, -1), ((192, 192, 192), 5, -1), ((200, 200, 100), 5, -1),
    ((251, 1, 0), 5, -1),
], ids=lambda value: "-".join(map(str, value)) if isinstance(value, tuple) else str(value))
def test_a_colour_decodes_to_its_card(rgb, count, index):
    r, g, b = rgb
    assert model.card_index(r << 16 | g << 8 | b, count) == index


def test_the_row_and_the_window_as_laid_out():
    assert [model.row_square(i)[:2] for i in range(5)] == [
        (30, 80), (123, 80), (216, 80), (309, 80), (402, 80)]
    assert model.SQUARE == 254
    assert model.picture_in(model.row_square(3)) == (366, 100, 139, 213)
    assert model.STATUS_TOP == 542
    assert len(model.CARD_NAMES) == model.CARD_COUNT == 5


def test_the_fan_at_the_outer_size_laid_out():
    centre = model.fan_centre(989, 606)
    assert centre == (247, 246, 62)
    assert [model.fan_place(centre, i) for i in range(5)] == [
        (48, 279, 87), (36, 332, 108), (24, 374, 145), (12, 401, 195), (0, 409, 250)]


def test_the_fan_of_a_window_without_a_frame():
    # Unframed, the outer size is the client's: cx = round(243.25), cy = round(509 x 0.45).
    centre = model.fan_centre(973, 568)
    assert centre == (243, 229, 61)
    assert model.fan_place(centre, 0)[1:] == (276, 71)
    assert model.fan_place(centre, 4)[1:] == (405, 234)
