# SPDX-License-Identifier: MIT
"""Pictures of the screen and from files: a reading of the screen pixel by pixel as 0xRRGGBB,
kept as PNG and read from picture files through Pillow, and the screen of a desktop scaled
between whole numbers read unit by unit."""

import array
import io
import math
import sys

from PIL import Image

from processes import CheckFailed


class Screen:
    """One reading of the whole screen: pixels as 0xRRGGBB integers, row after row."""

    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels

    @classmethod
    def from_image(cls, image):
        """The pixels of a Pillow picture, its alpha left out."""
        rgb = image.convert("RGB")
        return cls(*rgb.size, _words(rgb.tobytes("raw", "BGRX")))

    def image(self):
        """The screen as a Pillow picture."""
        return Image.frombuffer("RGB", (self.width, self.height), _bytes(self.pixels), "raw",
                                "BGRX", 0, 1)

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def row(self, y, x0, x1):
        start = y * self.width
        return self.pixels[start + x0:start + x1]

    def crop(self, x, y, width, height):
        """The part of this screen in the rectangle at x, y, width x height."""
        pixels = array.array("I")
        for row in range(y, y + height):
            pixels.extend(self.row(row, x, x + width))
        return Screen(width, height, pixels)

    def save_png(self, path):
        self.image().save(path, "PNG", compress_level=3)


def _words(bgrx):
    """Pixels held as blue, green, red and an unused byte, as 0xRRGGBB words."""
    words = array.array("I", bgrx)
    if sys.byteorder == "big":
        words.byteswap()
    return words


def _bytes(words):
    """The words as blue, green, red and an unused byte."""
    if sys.byteorder == "big":
        words = array.array("I", words)
        words.byteswap()
    return bytes(words)


def from_words(width, height, data, little_endian=True):
    """A screen from rows of 32-bit pixels of 8-bit channels, red above green above blue, as
    an X server of 24 bits a pixel holds them; the byte above red is cleared."""
    body = bytearray(data[:4 * width * height])
    if len(body) != 4 * width * height:
        raise CheckFailed("the screen reading is cut short\n"
                          f"    expected: {4 * width * height} bytes\n    seen:     {len(body)}")
    if not little_endian:
        body[0::4], body[1::4], body[2::4], body[3::4] = (body[3::4], body[2::4], body[1::4],
                                                          body[0::4])
    body[3::4] = bytes(width * height)
    return Screen(width, height, _words(body))


def _widen(value):
    """A 5- or 6-bit channel widened to 8 bits by repeating its top bits, as a screen of 16
    bits a pixel shows it."""
    r, g, b = value >> 11, (value >> 5) & 0x3F, value & 0x1F
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2)


_RGB565 = []


def from_16_bit(width, height, data, little_endian=True):
    """A screen from rows of 16-bit pixels, red in the top five bits, green in the next six."""
    if not _RGB565:
        _RGB565.extend(map(_widen, range(1 << 16)))
    halves = array.array("H", data[:2 * width * height])
    if len(halves) != width * height:
        raise CheckFailed("the screen reading is cut short\n"
                          f"    expected: {2 * width * height} bytes\n    seen:     {len(data)}")
    if little_endian != (sys.byteorder == "little"):
        halves.byteswap()
    return Screen(width, height, array.array("I", map(_RGB565.__getitem__, halves)))


def read_picture(data):
    """The pixels of a picture file's bytes in any format Pillow reads (grim's PPM)."""
    try:
        with Image.open(io.BytesIO(data)) as picture:
            return Screen.from_image(picture)
    except OSError as error:
        raise CheckFailed("the screen could not be read\n    expected: a picture\n"
                          f"    seen:     {bytes(data[:32])!r}: {error}") from None


def drawn_pixels(path):
    """A drawing of the program's own, pixel by pixel as 0xAARRGGBB."""
    with Image.open(path) as picture:
        rgba = picture.convert("RGBA")
        return rgba.size, [(a << 24) | (r << 16) | (g << 8) | b for r, g, b, a in rgba.getdata()]


def unit_pixel(unit, scale):
    """The device pixel that lies wholly inside a unit (a pixel of the desktop's own
    coordinates) at a scale of 1 to 2: the one under the unit's middle."""
    return math.floor((unit + 0.5) * scale)


def units_of(device, scale, size, origin=(0, 0), unit_origin=(0, 0)):
    """A reading of the screen unit by unit: each unit's colour is that of the device pixel
    under its middle. Units are counted from unit_origin, which lies at device pixel origin:
    the top-left of a window whose place in units is not a whole number of device pixels."""
    if scale == 1:
        return device
    width, height = size

    def device_pixel(unit, axis, limit):
        return min(max(origin[axis] + unit_pixel(unit - unit_origin[axis], scale), 0), limit - 1)
    columns = [device_pixel(x, 0, device.width) for x in range(width)]
    pixels = array.array("I", bytes(4 * width * height))
    for y in range(height):
        row = device.row(device_pixel(y, 1, device.height), 0, device.width)
        pixels[y * width:(y + 1) * width] = array.array("I", (row[x] for x in columns))
    return Screen(width, height, pixels)
