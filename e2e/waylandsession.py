# SPDX-License-Identifier: MIT
"""A private headless Wayland compositor with the card table on it, running natively on
Wayland: the compositor (sway, as an unprivileged user since it refuses root), real input
through a virtual pointer and a virtual keyboard, and the screen read back through grim."""

import glob
import json
import os
import shutil
import struct
import subprocess
import tempfile

from pictures import read_picture, units_of
from processes import (CheckFailed, HarnessReaper, ProgramSession, find_tool, read_line,
                       session_environment, start_logged, stop_process, wait_until)

# The compositor refuses to run as root: run by root, it runs under the unprivileged
# "nobody" ids; run by anyone else, as that user.
COMPOSITOR_UID = 65534
COMPOSITOR_GID = 65534
AS_ROOT = os.geteuid() == 0

# How long the virtual pointer may take to play one step.
POINTER_PATIENCE = 10

# Cursor names the toolkit and the compositor ask for, all given one invisible picture: the
# compositor draws the cursor into what is read back from the screen, and a cursor over the
# table would read as card pixels.
_CURSOR_NAMES = (
    "default", "left_ptr", "arrow", "top_left_arrow", "left_arrow", "pointer", "pointing_hand",
    "hand", "hand1", "hand2", "text", "xterm", "ibeam", "wait", "watch", "progress",
    "left_ptr_watch", "half-busy", "grab", "grabbing", "openhand", "closedhand", "move",
    "fleur", "size_all", "all-scroll", "crosshair", "cross", "not-allowed", "forbidden",
    "ew-resize", "ns-resize", "nesw-resize", "nwse-resize", "col-resize", "row-resize",
    "size_hor", "size_ver", "size_bdiag", "size_fdiag", "sb_h_double_arrow",
    "sb_v_double_arrow", "split_h", "split_v", "top_side", "bottom_side", "left_side",
    "right_side", "top_left_corner", "top_right_corner", "bottom_left_corner",
    "bottom_right_corner", "e-resize", "w-resize", "n-resize", "s-resize", "ne-resize",
    "nw-resize", "se-resize", "sw-resize", "help", "question_arrow", "whats_this",
    "dnd-none", "dnd-copy", "dnd-move", "dnd-link", "copy", "alias", "no-drop", "context-menu",
    "cell", "vertical-text", "zoom-in", "zoom-out", "up_arrow", "X_cursor", "pirate")
_CURSOR_THEME = "cardtable-e2e-invisible"


def _invisible_cursor():
    """An Xcursor file holding one fully transparent 24 x 24 picture."""
    size = 24
    image_type = 0xFFFD0002
    header = struct.pack("<4sIII", b"Xcur", 16, 0x10000, 1)
    toc = struct.pack("<III", image_type, size, 16 + 12)
    image = struct.pack("<IIIIIIIII", 36, image_type, size, 1, size, size, 0, 0, 0)
    return header + toc + image + bytes(4 * size * size)


def _write_cursor_theme(directory):
    cursors = os.path.join(directory, _CURSOR_THEME, "cursors")
    os.makedirs(cursors)
    picture = _invisible_cursor()
    for name in _CURSOR_NAMES:
        with open(os.path.join(cursors, name), "wb") as out:
            out.write(picture)
    with open(os.path.join(directory, _CURSOR_THEME, "index.theme"), "w") as out:
        out.write(f"[Icon Theme]\nName={_CURSOR_THEME}\n")


class WaylandSession(ProgramSession):
    """A headless sway with one output, and the program started on it with Qt's Wayland
    platform. Positions are in the desktop's own units, which at a fractional output scale
    are not device pixels: grab() gives the screen unit by unit, grab_device() as the output
    holds it."""

    # A window cannot place itself on Wayland: the compositor puts it where it likes.
    places_windows = False
    # The compositor frames, places and focuses, but none of the X window manager's checks
    # (frame extents, _NET_ACTIVE_WINDOW) apply here.
    window_manager = False

    def __init__(self, screen_size, log_dir, pointer_tool, scale=1, client_frames=False):
        self.screen_size = screen_size  # in units
        self.device_size = tuple(round(v * scale) for v in screen_size)
        self.log_dir = log_dir
        self.scale = scale
        # Between whole scales the compositor resamples each window's buffer, drawn at the
        # next whole scale, by nearest neighbour: a device pixel whose middle falls on the
        # boundary of two buffer pixels may show either, as the part of the screen it
        # redraws happens to begin.
        self.resamples = scale != int(scale)
        # Whether windows draw their own frames, as where the compositor draws none.
        self.client_frames = client_frames
        self.pointer_tool = pointer_tool
        self.compositor = None
        self.program = None
        self.program_log = None
        self.pointer = None
        self._held = set()
        self.server = None  # the compositor, as the scenarios ask after it
        self._tools = {}
        self._dir = None
        self._reaper = None

    def _tool(self, name):
        if name not in self._tools:
            self._tools[name] = find_tool(name)
        return self._tools[name]

    def __enter__(self):
        for name in ("sway", "swaymsg", "grim", "wtype"):
            self._tool(name)
        if not self.pointer_tool or not os.access(self.pointer_tool, os.X_OK):
            raise CheckFailed("the virtual pointer is not built\n"
                              "    expected: cardtable_virtual_pointer (built from e2e/"
                              "virtual-pointer with libwayland-dev, which scripts/install-deps "
                              f"installs)\n    seen:     {self.pointer_tool!r}")
        self._dir = tempfile.mkdtemp(prefix="cardtable-wl-")
        return self._start(self._start_reaper, self._start_compositor, self._wait_for_compositor,
                           self._start_pointer)

    def _start_reaper(self):
        self._reaper = HarnessReaper(self._dir)

    def _start_compositor(self):
        os.chmod(self._dir, 0o755)
        self.compositor_runtime = os.path.join(self._dir, "compositor")
        self.client_runtime = os.path.join(self._dir, "clients")
        os.mkdir(self.compositor_runtime, 0o700)
        if AS_ROOT:
            os.chown(self.compositor_runtime, COMPOSITOR_UID, COMPOSITOR_GID)
        os.mkdir(self.client_runtime, 0o700)
        self.cursors = os.path.join(self._dir, "cursors")
        _write_cursor_theme(self.cursors)
        config = os.path.join(self._dir, "sway.config")
        width, height = self.device_size
        with open(config, "w") as out:
            out.write(
                "xwayland disable\n"
                f"output HEADLESS-1 mode {width}x{height} position 0 0 scale {self.scale:g} "
                "scale_filter nearest bg #000000 solid_color\n"
                "default_border none\ndefault_floating_border none\n"
                "focus_follows_mouse no\n"
                # A desktop window keeps the size it asks for, as on a floating desktop.
                "for_window [app_id=\".*\"] floating enable"
                f"{', border csd' if self.client_frames else ''}\n"
                f"seat * xcursor_theme {_CURSOR_THEME} 24\n")
        os.chmod(config, 0o644)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self._dir,
            "XDG_RUNTIME_DIR": self.compositor_runtime,
            "WLR_BACKENDS": "headless",
            "WLR_RENDERER": "pixman",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "XCURSOR_PATH": self.cursors,
            "XCURSOR_THEME": _CURSOR_THEME,
        }
        self.compositor_log = os.path.join(self.log_dir, "sway.log")
        # The user is changed before the signal that ends the compositor with the harness is
        # set, since a change of user clears it.
        as_user = (dict(user=COMPOSITOR_UID, group=COMPOSITOR_GID, extra_groups=[])
                   if AS_ROOT else {})
        self.compositor = start_logged([self._tool("sway"), "--config", config],
                                       self.compositor_log, env=env, cwd=self._dir, **as_user)
        self.server = self.compositor

    def _compositor_failed(self, what):
        with open(self.compositor_log, "rb") as log:
            text = log.read().decode(errors="replace")
        status = self.compositor.poll()
        return CheckFailed(f"{what}\n    expected: a headless sway running as uid "
                           f"{COMPOSITOR_UID if AS_ROOT else os.geteuid()}\n    seen:     "
                           f"{'exit status ' + str(status) if status is not None else 'running'}"
                           f"\n--- sway's messages ---\n{text[-4000:]}")

    def _wait_for_compositor(self):
        def ready():
            if self.compositor.poll() is not None:
                raise self._compositor_failed("the compositor ended at start")
            sockets = glob.glob(os.path.join(self.compositor_runtime, "sway-ipc.*.sock"))
            display = os.path.join(self.compositor_runtime, "wayland-1")
            if not sockets or not os.path.exists(display):
                return False
            self.ipc_socket = sockets[0]
            self.display = display
            return self._swaymsg("-t", "get_outputs", check=False) is not None
        if not wait_until(ready, 15, 0.05):
            raise self._compositor_failed("the compositor did not come up")
        outputs = self._swaymsg("-t", "get_outputs")
        shown = [(o["rect"]["width"], o["rect"]["height"], o["scale"]) for o in outputs]
        if shown != [(*self.screen_size, self.scale)]:
            raise self._compositor_failed(f"the output is not as configured: {shown}")

    def _start_pointer(self):
        self.pointer = start_logged(
            [self.pointer_tool, str(self.screen_size[0]), str(self.screen_size[1])],
            os.path.join(self.log_dir, "pointer.log"), env=self.client_environment({}),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self._pointer_command("move", self.screen_size[0] - 1, self.screen_size[1] - 1)

    def _pointer_command(self, *words):
        try:
            self.pointer.stdin.write((" ".join(map(str, words)) + "\n").encode())
            answer = read_line(self.pointer.stdout, POINTER_PATIENCE)
        except (BrokenPipeError, OSError):
            answer = b""
        if answer != b"ok\n":
            with open(os.path.join(self.log_dir, "pointer.log"), "rb") as log:
                said = log.read().decode(errors="replace")
            raise CheckFailed(f"the virtual pointer did not play {' '.join(map(str, words))}\n"
                              f"    expected: ok\n    seen:     {answer!r} {said}")

    def __exit__(self, *_):
        self.stop_program()
        stop_process(self.pointer)
        stop_process(self.compositor)
        self.pointer = self.compositor = self.server = None
        if self._dir is not None:
            shutil.rmtree(self._dir, ignore_errors=True)
            self._dir = None
        if self._reaper is not None:
            self._reaper.done()
            self._reaper = None
        return False

    def client_environment(self, extra):
        return session_environment({"XDG_RUNTIME_DIR": self.client_runtime,
                                    "WAYLAND_DISPLAY": self.display,
                                    "XCURSOR_PATH": self.cursors,
                                    "XCURSOR_THEME": _CURSOR_THEME}, extra)

    def _swaymsg(self, *arguments, check=True):
        result = subprocess.run([self._tool("swaymsg"), "-s", self.ipc_socket, "-r", *arguments],
                                capture_output=True, timeout=20)
        if result.returncode != 0:
            if check:
                raise CheckFailed(f"swaymsg {' '.join(arguments)} failed\n    expected: an answer"
                                  f"\n    seen:     {result.stderr.decode(errors='replace')}")
            return None
        return json.loads(result.stdout)

    def program_environment(self, extra):
        return self.client_environment({"QT_QPA_PLATFORM": "wayland", **extra})

    # The compositor's view of the program's windows.
    def _windows(self):
        found = []

        def walk(node):
            if node.get("pid") == self.program.pid and node.get("visible"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self._swaymsg("-t", "get_tree"))
        return found

    def _window(self, window):
        for node in self._windows():
            if node["id"] == window:
                return node
        raise CheckFailed(f"the window {window} is gone\n    expected: it on the screen\n"
                          f"    seen:     windows {[n['id'] for n in self._windows()]}")

    def visible_windows(self):
        return [node["id"] for node in self._windows()]

    def window_name(self, window):
        return self._window(window).get("name")

    def app_id(self, window):
        return self._window(window).get("app_id")

    def window_geometry(self, window):
        """The window's place and size on the output."""
        rect = self._window(window)["rect"]
        return tuple(rect[key] for key in ("x", "y", "width", "height"))

    def outer_geometry(self, window):
        """The window's place and size frame and all: the compositor draws no frame here."""
        return self.window_geometry(window)

    def grab(self):
        """The screen unit by unit: each unit's colour is that of the device pixel under its
        middle."""
        return self.units(self.grab_device())

    def units(self, device):
        """A reading of the output, unit by unit."""
        return units_of(device, self.scale, self.screen_size)

    def grab_device(self):
        result = subprocess.run([self._tool("grim"), "-t", "ppm", "-"], capture_output=True,
                                env=self.client_environment({}), timeout=20)
        if result.returncode != 0:
            raise CheckFailed("grim could not read the screen\n    expected: a picture\n"
                              f"    seen:     {result.stderr.decode(errors='replace')}")
        return read_picture(result.stdout)

    def grab_window(self, window):
        return self.grab().crop(*self.window_geometry(window))

    # Real pointer and keyboard input, through the compositor's seat.
    def move(self, x, y):
        """Moves the pointer to x, y. With no button held it arrives from the pixel to the
        left, as a hand-moved pointer does: a surface the pointer enters learns only where it
        came in, and a move is seen once the pointer moves on inside."""
        if not self._held:
            self._pointer_command("move", max(0, int(x) - 1), int(y))
        self._pointer_command("move", int(x), int(y))

    def press(self, button):
        self._pointer_command("down", button)
        self._held.add(button)

    def release(self, button):
        self._pointer_command("up", button)
        self._held.discard(button)

    def click(self, x, y):
        self.move(x, y)
        self.press(1)
        self.release(1)

    def double_click(self, x, y):
        self.click(x, y)
        self.press(1)
        self.release(1)

    def _wtype(self, *arguments):
        # Each run of wtype is a new keyboard with its own key map; the toolkit drops what
        # comes before it has taken the new map in, so the keys wait a moment.
        result = subprocess.run([self._tool("wtype"), "-s", "200", *map(str, arguments)],
                                capture_output=True, env=self.client_environment({}), timeout=20)
        if result.returncode != 0:
            raise CheckFailed(f"wtype {' '.join(map(str, arguments))} failed\n"
                              "    expected: the keys typed\n"
                              f"    seen:     {result.stderr.decode(errors='replace')}")

    def type(self, text):
        self._wtype("-d", 30, text)

    def key(self, name):
        self._wtype("-k", name)

    def close(self, window):
        """Asks the window to close the way a desktop's close button does."""
        self._swaymsg(f"[con_id={window}]", "kill")
