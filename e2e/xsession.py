# SPDX-License-Identifier: MIT
"""A private X server with the card table on it: the server, the program, real input through
xdotool, and the real screen and the windows' properties read back over a connection of the
harness's own."""

import os
import subprocess

from Xlib import X, display as xdisplay, error as xerror
from Xlib.protocol import event as xevent

from pictures import from_16_bit, from_words, unit_pixel, units_of
from processes import (CheckFailed, ProgramSession, find_tool, read_line, require,
                       session_environment, start_logged, stop_process, wait_until)


class XConnection:
    """A connection of the harness's own to the server, for what xdotool does not tell:
    window properties, where a window inside a window manager's frame really lies, and the
    screen's pixels."""

    def __init__(self, display):
        try:
            self._display = xdisplay.Display(display)
        except (xerror.DisplayError, OSError) as failure:
            raise CheckFailed(f"cannot reach the X server\n    expected: {display} open\n"
                              f"    seen:     {failure}") from None
        self.root = self._display.screen().root.id
        self._root = self._display.screen().root

    def close(self):
        if self._display is not None:
            self._display.close()
            self._display = None

    def _window(self, window):
        return self._display.create_resource_object("window", window)

    def _property(self, window, name, item_bits, length):
        # A window that went away between two questions is an answer, not a failure.
        try:
            found = self._window(window).get_property(self._display.intern_atom(name),
                                                      X.AnyPropertyType, 0, length)
        except xerror.XError:
            return None
        if found is None or found.property_type == X.NONE or found.format != item_bits:
            return None
        return found.value

    def values(self, window, name, length=1024):
        """A property of 32-bit items (cardinals, windows, atoms) as a list, its first length
        items; None when the window does not carry it."""
        value = self._property(window, name, 32, length)
        return None if value is None else list(value)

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
        value = self._property(window, name, 8, 1024)
        if value is None:
            return None
        return (value if isinstance(value, bytes) else value.encode()).decode(errors="replace")

    def name(self, window):
        """The window's title as a window manager shows it."""
        for name in ("_NET_WM_NAME", "WM_NAME"):
            text = self.text(window, name)
            if text is not None:
                return text
        return None

    def viewable_windows(self, pid):
        """The windows of process pid that show, the server's tree walked from the root."""
        found, below = [], [self._root]
        while below:
            window = below.pop(0)
            try:
                children = window.query_tree().children
                shown = window.get_attributes().map_state == X.IsViewable
            except xerror.XError:  # gone while asked
                continue
            if window.id != self.root and shown and self.values(window.id, "_NET_WM_PID") == [pid]:
                found.append(window.id)
            below.extend(children)
        return found

    def area(self, window):
        """The window's inside on the screen, (x, y, width, height), wherever its parents
        lie; None once the window is gone."""
        try:
            geometry = self._window(window).get_geometry()
            place = self._root.translate_coords(self._window(window), 0, 0)
        except xerror.XError:
            return None
        return (place.x, place.y, geometry.width, geometry.height)

    def pixels(self, window, depth):
        """What the window shows, read from the server pixel for pixel."""
        geometry = self._window(window).get_geometry()
        image = self._window(window).get_image(0, 0, geometry.width, geometry.height,
                                               X.ZPixmap, 0xFFFFFFFF)
        little = self._display.display.info.image_byte_order == X.LSBFirst
        read = from_16_bit if depth == 16 else from_words
        return read(geometry.width, geometry.height, image.data, little)

    def close_request(self, window):
        """Asks the window to close the way a window manager's close button does: a
        WM_PROTOCOLS client message carrying WM_DELETE_WINDOW."""
        message = xevent.ClientMessage(
            window=window, client_type=self._display.intern_atom("WM_PROTOCOLS"),
            data=(32, [self._display.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        self._window(window).send_event(message, event_mask=0)
        self._display.sync()


# Debian's own window manager settings, whatever the user running the tests made their own.
OPENBOX_SETTINGS = "/etc/xdg/openbox/rc.xml"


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
        self._xdotool = find_tool("xdotool")

    def __enter__(self):
        xvfb = find_tool("Xvfb")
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
        return self._start(self._connect, *([self._start_window_manager]
                                            if self.window_manager else []))

    def _connect(self):
        self.properties = XConnection(self.display)

    def _start_window_manager(self):
        command = [find_tool("openbox"), "--sm-disable"]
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
        """The program's windows that show: those the server maps that carry its pid."""
        return self.properties.viewable_windows(self.program.pid)

    def window_name(self, window):
        return self.properties.name(window)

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
        return self.properties.pixels(self.properties.root, self.depth)

    def grab_window(self, window):
        """The window's own pixels, read alone."""
        return self.properties.pixels(window, self.depth)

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
        self.properties.close_request(window)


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
