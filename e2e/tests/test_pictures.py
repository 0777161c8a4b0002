# SPDX-License-Identifier: MIT
"""The screen's pixels as the harness reads them, against values worked out by hand."""

import array
import struct

import pytest

from pictures import Screen, from_16_bit, from_words, read_picture, units_of


@pytest.mark.parametrize("little_endian", [True, False], ids=["lsb first", "msb first"])
def test_a_screen_of_24_bits_reads_as_red_green_blue(little_endian):
    # Each pixel 0xXXRRGGBB with a byte above red that the reading clears.
    words = [0xAA123456, 0x00FF0000, 0x7F008080]
    data = struct.pack(("<" if little_endian else ">") + "3I", *words)
    screen = from_words(3, 1, data, little_endian)
    assert list(screen.pixels) == [0x123456, 0xFF0000, 0x008080]


@pytest.mark.parametrize("little_endian", [True, False], ids=["lsb first", "msb first"])
def test_a_screen_of_16_bits_widens_each_channel_by_its_top_bits(little_endian):
    # 0x8410: red 10000 -> 10000100, green 100000 -> 10000010, blue 10000 -> 10000100.
    values = [0xF800, 0x07E0, 0x001F, 0x8410, 0xFFFF, 0x0000]
    data = struct.pack(("<" if little_endian else ">") + "6H", *values)
    screen = from_16_bit(6, 1, data, little_endian)
    assert list(screen.pixels) == [0xFF0000, 0x00FF00, 0x0000FF, 0x848284, 0xFFFFFF, 0x000000]


def test_a_screen_cut_short_is_a_failure():
    with pytest.raises(Exception, match="cut short"):
        from_words(2, 2, bytes(12))


def test_a_screen_kept_as_png_reads_back_pixel_for_pixel(tmp_path):
    screen = Screen(3, 2, array.array("I", [0x000000, 0xFFFFFF, 0x008080,
                                            0xFB0000, 0x04FBFB, 0x123456]))
    path = tmp_path / "screen.png"
    screen.save_png(str(path))
    assert list(read_picture(path.read_bytes()).pixels) == list(screen.pixels)
    assert list(screen.crop(1, 0, 2, 2).pixels) == [0xFFFFFF, 0x008080, 0x04FBFB, 0x123456]


def test_a_reading_unit_by_unit_takes_the_device_pixel_under_each_units_middle():
    # At 1.5 the middles of units 0, 1 and 2 fall on device pixels 0.75, 2.25 and 3.75.
    device = Screen(5, 1, array.array("I", [10, 11, 12, 13, 14]))
    assert list(units_of(device, 1.5, (3, 1)).pixels) == [10, 12, 13]
    # Counted from a window whose unit 1 lies at device pixel 2: unit 0's middle is at 1.25.
    assert list(units_of(device, 1.5, (3, 1), (2, 0), (1, 0)).pixels) == [11, 12, 14]
