# SPDX-License-Identifier: MIT
"""Fingers on a touch screen, as the toolkit's TUIO touch input hears them: each frame of
touches is one OSC bundle of /tuio/2Dcur messages (alive, set, fseq) sent over UDP to the
loopback. The toolkit places a touch within its focused window, at the touch's share of the
window's width and height, so places here are the window's own pixels."""

import socket
import struct


def osc_string(text):
    """An OSC string: its UTF-8 bytes, a NUL, and NULs up to a multiple of four bytes."""
    data = text.encode() + b"\0"
    return data + b"\0" * (-len(data) % 4)


def osc_message(address, *arguments):
    """An OSC message of strings, 32-bit integers and 32-bit floats, all big-endian."""
    tags, body = ",", b""
    for argument in arguments:
        if isinstance(argument, str):
            tags, body = tags + "s", body + osc_string(argument)
        elif isinstance(argument, bool) or not isinstance(argument, (int, float)):
            raise TypeError(f"no OSC type for {argument!r}")
        elif isinstance(argument, int):
            tags, body = tags + "i", body + struct.pack(">i", argument)
        else:
            tags, body = tags + "f", body + struct.pack(">f", argument)
    return osc_string(address) + osc_string(tags) + body


IMMEDIATELY = 1  # the OSC time tag that means "now"


def osc_bundle(*messages):
    """An OSC bundle to be handled at once: each message preceded by its size."""
    return (osc_string("#bundle") + struct.pack(">Q", IMMEDIATELY)
            + b"".join(struct.pack(">i", len(m)) + m for m in messages))


def share_of(pixel, size):
    """The share of the window's size that the toolkit takes back to the pixel: it multiplies
    the share by the size and rounds, so a quarter of a pixel past its edge comes back as that
    pixel with its quarter (a share of the edge itself could come back a hair before it)."""
    return (pixel + 0.25) / size


def free_port():
    """A UDP port no one listens on now, for a program's touch input of its own."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("0.0.0.0", 0))
        return probe.getsockname()[1]


class TouchScreen:
    """The fingers on one program's touch input, listening on port. Each call to touch()
    is one frame: the fingers given are down at their places, any other finger is lifted."""

    ADDRESS = "/tuio/2Dcur"

    def __init__(self, port, window_size):
        self.port = port
        self.window_size = window_size
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self._frame = 0
        self._down = set()

    def close(self):
        self._socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
        return False

    def bundle(self, fingers):
        """The frame's bundle: fingers maps a finger's number to its (x, y) in the window."""
        self._frame += 1
        width, height = self.window_size
        messages = [osc_message(self.ADDRESS, "alive", *sorted(fingers))]
        for finger, (x, y) in sorted(fingers.items()):
            messages.append(osc_message(self.ADDRESS, "set", finger, share_of(x, width),
                                        share_of(y, height), 0.0, 0.0, 0.0))
        messages.append(osc_message(self.ADDRESS, "fseq", self._frame))
        return osc_bundle(*messages)

    def touch(self, fingers):
        self._socket.sendto(self.bundle(fingers), ("127.0.0.1", self.port))
        self._down = set(fingers)

    def lift(self):
        self.touch({})
