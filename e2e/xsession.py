# SPDX-License-Identifier: MIT
"""A private X server with the card table on it: the server, the program, real input through
xdotool and the real screen read back through xwd."""

import array
import ctypes
import ctypes.util
import math
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib


class CheckFailed(Exception):
    """What the screen showed is not what a user should see."""


def require(condition, what, expected, seen):
    if not condition:
        raise CheckFailed(f"{what}\n    expected: {expected}\n    seen:     {seen}")


def wait_until(probe, timeout, interval=0.03):
    """Calls probe until it returns something true or the time is up; returns the last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


_PR_SET_PDEATHSIG = 1
_HARNESS = os.getpid()


def _die_with_parent():
    # The server and the program must not outlive a harness killed without warning (a CTest
    # timeout), or they would hold a display for nobody. This runs in the child after any
    # change of user, which would clear the signal again; a harness already gone by then
    # has sent no signal, so the child ends itself.
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)
    if os.getppid() != _HARNESS:
        os._exit(1)


def start_logged(command, log_path, **options):
    """Starts a process of the session that must die with the harness, its messages kept in
    log_path; the harness keeps no handle on the log, only the process writes to it."""
    with open(log_path, "wb") as log:
        return subprocess.Popen(command, stderr=log, preexec_fn=_die_with_parent,
                                **{"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
                                   **options})


def read_line(stream, timeout):
    """What a process sent on its pipe up to the end of a line, the end of the pipe or the
    end of the time, whichever comes first: a process that hangs stops no scenario."""
    line = b""
    deadline = time.monotonic() + timeout
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            break
        piece = os.read(stream if isinstance(stream, int) else stream.fileno(), 64)
        if not piece:
            break
        line += piece
    return line


# A folder of a session's must go, and what a session started in a process group of its own
# must end, even when the harness is killed without warning (a CTest timeout): a small
# process apart from the harness's process tree and session waits for the harness's end of a
# pipe to close, however the harness ends. Told "done" first, the harness has cleaned up
# itself; otherwise the reaper ends the group, and takes the folder away once what was killed
# with the harness has let go of it.
_REAPER = """
import os, shutil, signal, sys, time
if os.fork():
    os._exit(0)
os.setsid()
if sys.stdin.buffer.read() == b"done":
    sys.exit(0)
group, folder = int(sys.argv[1]), sys.argv[2]
if group:
    try:
        os.killpg(group, signal.SIGKILL)
    except OSError:
        pass
time.sleep(0.2)
deadline = time.monotonic() + 10
while os.path.lexists(folder) and time.monotonic() < deadline:
    shutil.rmtree(folder, ignore_errors=True)
    time.sleep(0.1)
"""


class HarnessReaper:
    """Removes folder, and ends the process group group when one is given, once the harness
    has ended without saying it is done."""

    def __init__(self, folder, group=0):
        reaper = subprocess.Popen([sys.executable, "-I", "-c", _REAPER, str(group), folder],
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
        reaper.wait()
        self._pipe = reaper.stdin

    def done(self):
        """The harness has cleaned up after itself: the reaper ends with nothing to do."""
        if self._pipe is not None:
            try:
                self._pipe.write(b"done")
                self._pipe.close()
            except BrokenPipeError:
                pass
            self._pipe = None


def stop_process(process):
    """Ends a process the harness started, asking first and forcing it after five seconds,
    and closes the harness's ends of its pipes."""
    if process is None:
        return
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    for pipe in (process.stdin, process.stdout, process.stderr):
        if pipe is not None:
            pipe.close()


def _tool(name):
    path = shutil.which(name)
    if path is None:
        raise CheckFailed(f"{name} is not installed\n    expected: {name} on PATH "
                          f"(scripts/install-deps installs it)\n    seen:     nothing")
    return path


# What the desktop the harness runs in would pass on to the programs it starts: the way to
# its own display and compositor, its scaling and its choice of platform and frame.
_DESKTOP_VARIABLES = (
    "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
    "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
    "QT_WAYLAND_DECORATION", "QT_WAYLAND_DISABLE_WINDOWDECORATION")


def session_environment(session, extra):
    """The harness's environment without the desktop it runs in, with the session's own
    settings and then a scenario's extra ones."""
    env = {name: value for name, value in os.environ.items() if name not in _DESKTOP_VARIABLES}
    env.update(session)
    env.update(extra)
    return env


def exit_on_signals():
    """Turns the usual stop signals into an ordinary exit, so every cleanup runs."""
    def stop(signum, _frame):
        raise SystemExit(128 + signum)
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)


class Screen:
    """One reading of the whole screen: pixels as 0xRRGGBB integers, row after row."""

    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def row(self, y, x0, x1):
        start = y * self.width
        return self.pixels[start + x0:start + x1]

    def crop(self, x, y, width, height):
        """The part of this screen in the rectangle at x, y, width x height."""
        pixels = [v for row in range(y, y + height) for v in self.row(row, x, x + width)]
        return Screen(width, height, array.array("I", pixels))

    def save_png(self, path):
        words = array.array("I", self.pixels)
        if sys.byteorder == "big":
            words.byteswap()
        little = words.tobytes()  # blue, green, red, unused
        rgb = bytearray(3 * self.width * self.height)
        rgb[0::3] = little[2::4]
        rgb[1::3] = little[1::4]
        rgb[2::3] = little[0::4]
        stride = 3 * self.width
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            raw += rgb[y * stride:(y + 1) * stride]

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                      + chunk(b"IDAT", zlib.compress(bytes(raw), 3)) + chunk(b"IEND", b""))


_RGB565 = []


def _rgb565_table():
    """Every 16-bit pixel as 0xRRGGBB, each channel widened by repeating its top bits."""
    if not _RGB565:
        for value in range(1 << 16):
            r, g, b = value >> 11, (value >> 5) & 0x3F, value & 0x1F
            _RGB565.append(((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2))
    return _RGB565


def _widened_16_bit(values):
    if any(value >> 16 for value in values):
        raise CheckFailed("the 16-bit screen's dump holds wider pixels\n"
                          "    expected: pixels of 16 bits\n"
                          f"    seen:     up to {max(values):#x}")
    return array.array("I", map(_rgb565_table().__getitem__, values))


def _parse_16_bit(data, start, width, height, bytes_per_line, byte_order, masks):
    if masks != (0xF800, 0x7E0, 0x1F):
        raise CheckFailed("the 16-bit screen's colour masks are unusual\n"
                          "    expected: f800 07e0 001f\n"
                          f"    seen:     {masks[0]:04x} {masks[1]:04x} {masks[2]:04x}")
    rows = b"".join(data[start + y * bytes_per_line:][:2 * width] for y in range(height))
    halves = array.array("H", rows)
    if (byte_order == 0) != (sys.byteorder == "little"):
        halves.byteswap()
    return Screen(width, height, _widened_16_bit(halves))


def parse_xwd(data, screen_depth=24):
    """The pixels of an xwd dump of a TrueColor screen of 16, 24 or 32 bits per pixel. (A
    16-bit screen with windows on it comes out in three bytes a pixel, each holding the
    screen's own 16-bit value.)"""
    if len(data) < 100:
        raise CheckFailed("the screen could not be read\n    expected: an xwd dump\n"
                          f"    seen:     {len(data)} bytes")
    order = ">" if struct.unpack(">I", data[4:8])[0] == 7 else "<"
    fields = struct.unpack(order + "25I", data[:100])
    (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
     blue_mask, _bits_rgb, _entries, ncolors) = fields[:20]
    start = header_size + 12 * ncolors
    if (pixmap_format == 2 and bits_per_pixel == 16 and bytes_per_line >= 2 * width
            and start + bytes_per_line * height <= len(data)):
        return _parse_16_bit(data, start, width, height, bytes_per_line, byte_order,
                             (red_mask, green_mask, blue_mask))
    # A screen holding windows of several visuals comes out of xwd packed in three bytes a
    # pixel, in rows as long as for four.
    pixel_bytes = bits_per_pixel // 8
    if (pixmap_format != 2 or bits_per_pixel not in (24, 32)
            or bytes_per_line < pixel_bytes * width):
        raise CheckFailed("the screen is not in the expected pixel format\n"
                          "    expected: ZPixmap, 24 or 32 bits per pixel\n"
                          f"    seen:     format {pixmap_format}, {bits_per_pixel} bits per pixel, "
                          f"{bytes_per_line} bytes a row of {width}")
    if (red_mask, green_mask, blue_mask) != (0xFF0000, 0xFF00, 0xFF):
        raise CheckFailed("the screen's colour masks are unusual\n"
                          "    expected: ff0000 00ff00 0000ff\n"
                          f"    seen:     {red_mask:06x} {green_mask:06x} {blue_mask:06x}")
    if start + bytes_per_line * height > len(data):
        raise CheckFailed("the screen dump is cut short\n"
                          f"    expected: {start + bytes_per_line * height} bytes\n"
                          f"    seen:     {len(data)} bytes")
    row_bytes = pixel_bytes * width
    if bytes_per_line == row_bytes:
        packed = data[start:start + row_bytes * height]
    else:
        packed = b"".join(data[start + y * bytes_per_line:][:row_bytes] for y in range(height))
    # Every pixel as blue, green, red and an unused byte, which is cleared.
    body = bytearray(4 * width * height)
    first = 0 if byte_order == 0 else pixel_bytes - 1
    step = 1 if byte_order == 0 else -1
    for channel in range(3):
        body[channel::4] = packed[first + step * channel::pixel_bytes]
    words = array.array("I", body)
    if sys.byteorder == "big":
        words.byteswap()
    if screen_depth == 16:
        words = _widened_16_bit(words)
    return Screen(width, height, words)


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


_XErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class XProperties:
    """A connection of the harness's own to the server, for what xdotool does not tell:
    window properties, and where a window inside a window manager's frame really lies."""

    def __init__(self, display):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [
            ctypes.POINTER(t) for t in (ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_uint)]
        x11.XTranslateCoordinates.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong)]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XSetErrorHandler.restype = ctypes.c_void_p
        x11.XSetErrorHandler.argtypes = [_XErrorHandler]
        self._x11 = x11
        self._failed = False

        def on_error(_display, _event):
            # A window that went away between two questions is an answer, not a crash of
            # the harness (Xlib's own handler would end the process).
            self._failed = True
            return 0
        self._on_error = _XErrorHandler(on_error)
        x11.XSetErrorHandler(self._on_error)
        self._connection = x11.XOpenDisplay(display.encode())
        if not self._connection:
            raise CheckFailed(f"cannot reach the X server\n    expected: {display} open\n"
                              "    seen:     no connection")
        self.root = x11.XDefaultRootWindow(self._connection)
        self._atoms = {}

    def close(self):
        if self._connection:
            self._x11.XCloseDisplay(self._connection)
            self._connection = None

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self._x11.XInternAtom(self._connection, name.encode(), 0)
        return self._atoms[name]

    def _call(self, function, *arguments):
        self._failed = False
        status = function(self._connection, *arguments)
        self._x11.XSync(self._connection, 0)
        return status if not self._failed else 0

    def _read(self, window, name, item_bits, convert, length=1024):
        kind, bits, count, rest = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(),
                                   ctypes.c_ulong())
        data = ctypes.c_void_p()
        status = self._call(self._x11.XGetWindowProperty, window, self.atom(name), 0, length, 0,
                            0, ctypes.byref(kind), ctypes.byref(bits), ctypes.byref(count),
                            ctypes.byref(rest), ctypes.byref(data))
        try:
            if status != 0 or self._failed or kind.value == 0 or bits.value != item_bits:
                return None
            return convert(data.value, count.value)
        finally:
            if data.value:
                self._x11.XFree(data)

    def values(self, window, name, length=1024):
        """A property of 32-bit items (cardinals, windows, atoms) as a list, its first length
        items; None when the window does not carry it."""
        # Xlib hands out 32-bit items as C longs.
        return self._read(window, name, 32, lambda address, count: list(
            (ctypes.c_long * count).from_address(address)) if count else [], length)

    def icons(self, window):
        """The window's icons as it offers them to a window manager (_NET_WM_ICON): a list of
        (width, height, pixels), each pixel 0xAARRGGBB."""
        items = self.values(window, "_NET_WM_ICON", 1 << 20) or []
        icons = []
        while len(items) >= 2:
            width, height = items[0], items[1]
            icons.append((width, height, [v & 0xFFFFFFFF for v in items[2:2 + width * height]]))
            items = items[2 + width * height:]
        return icons

    def text(self, window, name):
        return self._read(window, name, 8, lambda address, count: ctypes.string_at(
            address, count).decode(errors="replace"))

    def area(self, window):
        """The window's inside on the screen, (x, y, width, height), wherever its parents
        lie; None once the window is gone."""
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(),
                                        ctypes.c_uint())
        if not self._call(self._x11.XGetGeometry, window, *map(ctypes.byref, (
                root, x, y, width, height, border, depth))):
            return None
        child = ctypes.c_ulong()
        if not self._call(self._x11.XTranslateCoordinates, window, self.root, 0, 0,
                          ctypes.byref(x), ctypes.byref(y), ctypes.byref(child)):
            return None
        return (x.value, y.value, width.value, height.value)


def send_close_request(display, window):
    """Asks the window to close the way a window manager's close button does: a
    WM_PROTOCOLS client message carrying WM_DELETE_WINDOW."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise CheckFailed(f"cannot reach the X server\n    expected: {display} open\n"
                          "    seen:     no connection")
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
        x11.XSync(connection, 0)
    finally:
        x11.XCloseDisplay(connection)


# Debian's own window manager settings, whatever the user running the tests made their own.
OPENBOX_SETTINGS = "/etc/xdg/openbox/rc.xml"


class ProgramSession:
    """The program under test, started on a session's display as a user starts it, its output
    kept in the session's log folder. A session gives program_environment()."""

    def start_program(self, path, extra_env):
        self.program_log = open(os.path.join(self.log_dir, "program.log"), "wb")
        self.program = subprocess.Popen([path], env=self.program_environment(extra_env),
                                        stdin=subprocess.DEVNULL, stdout=self.program_log,
                                        stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)

    def program_output(self):
        if self.program_log is None:
            return ""
        self.program_log.flush()
        with open(self.program_log.name, "rb") as log:
            return log.read().decode(errors="replace")

    def stop_program(self):
        stop_process(self.program)
        if self.program_log is not None:
            self.program_log.close()

    def wait_for_exit(self, timeout):
        try:
            return self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            return None


class XSession(ProgramSession):
    """Xvfb on a free display, and the program started on it as a user starts it; with
    window_manager, under openbox, which frames, places and focuses its windows."""

    def __init__(self, screen_size, log_dir, window_manager=False, depth=24):
        self.screen_size = screen_size
        self.depth = depth
        self.log_dir = log_dir
        self.window_manager = window_manager
        self.manager = None
        self.properties = None
        self.server = None
        self.program = None
        self.program_log = None
        self.display = None
        self._xdotool = _tool("xdotool")
        self._xwd = _tool("xwd")

    def __enter__(self):
        xvfb = _tool("Xvfb")
        read_end, write_end = os.pipe()
        width, height = self.screen_size
        try:
            try:
                self.server = start_logged(
                    [xvfb, "-displayfd", str(write_end), "-screen", "0",
                     f"{width}x{height}x{self.depth}", "-nolisten", "tcp", "-br", "-noreset"],
                    os.path.join(self.log_dir, "xvfb.log"), pass_fds=(write_end,))
            finally:
                os.close(write_end)
            number = read_line(read_end, 15)
        finally:
            os.close(read_end)
        if not number.strip().isdigit():
            self.__exit__(None, None, None)
            raise CheckFailed("Xvfb did not start\n    expected: a display number\n"
                              f"    seen:     {number!r}")
        self.display = ":" + number.strip().decode()
        try:
            self.properties = XProperties(self.display)
            if self.window_manager:
                self._start_window_manager()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start_window_manager(self):
        command = [_tool("openbox"), "--sm-disable"]
        if os.path.exists(OPENBOX_SETTINGS):
            command += ["--config-file", OPENBOX_SETTINGS]
        # Its own settings folders, so that it neither reads the user's menus nor writes
        # its log into the user's home.
        private = os.path.join(self.log_dir, "openbox-home")
        os.makedirs(private, exist_ok=True)
        self.manager = start_logged(
            command, os.path.join(self.log_dir, "openbox.log"),
            env=self.environment({"XDG_CONFIG_HOME": private, "XDG_CACHE_HOME": private}))

        # A window manager that has taken the screen says so on the root window: a check
        # window named after it that points at itself. From then on it is sent every map
        # request, so no window of the program can show unmanaged.
        def managing():
            if self.manager.poll() is not None:
                with open(os.path.join(self.log_dir, "openbox.log"), "rb") as log:
                    output = log.read().decode(errors="replace")
                raise CheckFailed("openbox ended at start\n    expected: it manages the "
                                  f"screen\n    seen:     exit status {self.manager.returncode}"
                                  f"\n{output}")
            check = self.properties.values(self.properties.root, "_NET_SUPPORTING_WM_CHECK")
            if not check or self.properties.values(check[0], "_NET_SUPPORTING_WM_CHECK") != check:
                return None
            return self.properties.text(check[0], "_NET_WM_NAME")
        name = wait_until(managing, 15)
        require(name == "Openbox", "openbox manages the screen",
                "a supporting check window named Openbox", repr(name))

    def __exit__(self, *_):
        self.stop_program()
        stop_process(self.manager)
        self.manager = None
        if self.properties is not None:
            self.properties.close()
            self.properties = None
        stop_process(self.server)
        self.server = None
        return False

    def environment(self, extra):
        return session_environment({"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb"}, extra)

    def program_environment(self, extra):
        return self.environment(extra)

    def xdotool(self, *arguments):
        result = subprocess.run([self._xdotool, *map(str, arguments)], capture_output=True,
                                env=self.environment({}), timeout=20)
        return result.stdout.decode(errors="replace")

    def visible_windows(self):
        """The program's mapped top-level windows."""
        found = self.xdotool("search", "--onlyvisible", "--pid", self.program.pid)
        return [int(line) for line in found.split()]

    def window_name(self, window):
        return self.xdotool("getwindowname", window).rstrip("\n")

    def window_geometry(self, window):
        """The window's inside on the screen. (xdotool's reading counts a window manager's
        frame twice.)"""
        area = self.properties.area(window)
        require(area is not None, f"window {window} is there to be measured", "a window",
                "none")
        return area

    def frame_extents(self, window, timeout=10):
        """The frame the window manager put round the window: left, right, top and bottom,
        once it has said so; none without a window manager."""
        if not self.window_manager:
            return (0, 0, 0, 0)
        extents = wait_until(lambda: self.properties.values(window, "_NET_FRAME_EXTENTS"),
                             timeout)
        require(extents and len(extents) == 4, f"openbox frames window {window}",
                "_NET_FRAME_EXTENTS of four sides", extents)
        return tuple(extents)

    def outer_geometry(self, window):
        """The window on the screen with the window manager's frame: x, y, width, height."""
        x, y, width, height = self.window_geometry(window)
        left, right, top, bottom = self.frame_extents(window)
        return (x - left, y - top, width + left + right, height + top + bottom)

    def active_window(self):
        """The window the window manager gave the keyboard, or None."""
        active = self.properties.values(self.properties.root, "_NET_ACTIVE_WINDOW")
        return active[0] if active else None

    def stacking(self):
        """The managed windows, from the bottom up."""
        return self.properties.values(self.properties.root, "_NET_CLIENT_LIST_STACKING") or []

    def transient_for(self, window):
        owner = self.properties.values(window, "WM_TRANSIENT_FOR")
        return owner[0] if owner else None

    def motif_hints(self, window):
        """What the window asks of its frame: flags, functions, decorations, or None."""
        return self.properties.values(window, "_MOTIF_WM_HINTS")

    def grab(self):
        return self._xwd_dump("-root")

    def grab_window(self, window):
        return self._xwd_dump("-id", str(window))

    def _xwd_dump(self, *which):
        result = subprocess.run([self._xwd, *which, "-silent", "-display", self.display],
                                capture_output=True, timeout=20)
        return parse_xwd(result.stdout, self.depth)

    # Real pointer and keyboard input, through the XTEST extension.
    def move(self, x, y):
        self.xdotool("mousemove", x, y)

    def press(self, button):
        self.xdotool("mousedown", button)

    def release(self, button):
        self.xdotool("mouseup", button)

    def click(self, x, y):
        self.xdotool("mousemove", x, y, "click", 1)

    def double_click(self, x, y):
        self.xdotool("mousemove", x, y, "click", "--repeat", 2, 1)

    def type(self, text):
        self.xdotool("type", "--delay", 30, text)

    def key(self, name):
        self.xdotool("key", name)

    def close(self, window):
        send_close_request(self.display, window)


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


class ScaledXSession(XSession):
    """The private X server for a program scaled by QT_SCALE_FACTOR. Positions are in the
    program's own units, which at a scale other than 1 are not device pixels: grab() gives
    the screen unit by unit, grab_device() as the server holds it. Units are counted from the
    program's window once it shows, whose place may fall between device pixels."""

    def __init__(self, screen_size, log_dir, scale):
        super().__init__(screen_size, log_dir)
        self.device_size = screen_size
        self.scale = scale
        self.units_size = tuple(int(v / scale) for v in screen_size)
        self._origin = None  # the window's top-left: device pixel, unit

    def program_environment(self, extra):
        return self.environment({"QT_SCALE_FACTOR": f"{self.scale:g}", **extra})

    def window_origin(self):
        if self._origin is None and self.program is not None and self.program.poll() is None:
            windows = self.visible_windows()
            area = self.properties.area(windows[0]) if windows else None
            if area is not None:
                device = area[:2]
                self._origin = device, tuple(round(v / self.scale) for v in device)
        return self._origin or ((0, 0), (0, 0))

    def _device(self, x, y):
        device, unit = self.window_origin()
        return (device[0] + unit_pixel(x - unit[0], self.scale),
                device[1] + unit_pixel(y - unit[1], self.scale))

    def window_geometry(self, window):
        x, y, width, height = super().window_geometry(window)
        device, unit = self.window_origin()
        place = unit if (x, y) == device else (round(x / self.scale), round(y / self.scale))
        return (*place, round(width / self.scale), round(height / self.scale))

    def grab_device(self):
        return super().grab()

    def grab(self):
        return self.units(self.grab_device())

    def units(self, device):
        return units_of(device, self.scale, self.units_size, *self.window_origin())

    def grab_window(self, window):
        return self.grab().crop(*self.window_geometry(window))

    def move(self, x, y):
        super().move(*self._device(x, y))

    def click(self, x, y):
        super().click(*self._device(x, y))

    def double_click(self, x, y):
        super().double_click(*self._device(x, y))
