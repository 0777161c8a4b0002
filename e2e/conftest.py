# SPDX-License-Identifier: MIT
"""The sessions the scenarios run the card table in: a private X server, one under a window
manager, a private Wayland compositor at a scale, a private D-Bus session with the desktop's
accessibility bus, Orca, and a touch screen over TUIO. Each piece ends with its test; what a
killed run leaves, the sessions' own reapers take away."""

import os
import re
import shutil
import sys
import time

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from accessibility import AccessibilityBus, start_accessible  # noqa: E402
from processes import exit_on_signals, require, wait_until  # noqa: E402
from screenreader import ScreenReader  # noqa: E402
from table import RENAMED_PROGRAM, Table, keep_window  # noqa: E402
from table_model import CARD_NAMES, CLIENT_SIZE  # noqa: E402
from tuio import TouchScreen, free_port  # noqa: E402
from waylandsession import WaylandSession  # noqa: E402
from xsession import ScaledXSession, XSession  # noqa: E402

SCREEN = (1280, 800)
# The screen of a desktop scaled beyond 1, in device pixels: as much room in units as SCREEN.
DENSE_SCREEN = (2560, 1600)
WAIT = 15.0


def pytest_addoption(parser):
    parser.addoption("--program", help="the built card table program")
    parser.addoption("--screenshots", help="where each scenario keeps its screens and logs")
    parser.addoption("--pointer", help="the built virtual pointer, for Wayland")
    parser.addoption("--window-picture",
                     help="where to keep the window alone as it starts, for the documentation")


def pytest_configure(config):
    # A stop signal (a CTest timeout's first word) ends the run through every cleanup.
    exit_on_signals()


@pytest.fixture(scope="session")
def program(pytestconfig):
    path = pytestconfig.getoption("program")
    if not path:
        raise pytest.UsageError("--program names the built card table")
    # Whatever folder a scenario starts it from.
    return os.path.abspath(path)


@pytest.fixture
def shots(pytestconfig, request, tmp_path):
    """The scenario's own folder for screens and the logs of everything it started, emptied of
    an earlier run's, so that what it holds is this run's."""
    base = pytestconfig.getoption("screenshots")
    # test_table.py::test_fan[wm] keeps its own in table.fan-wm
    name = f"{request.path.stem.removeprefix('test_')}.{request.node.name.removeprefix('test_')}"
    folder = (os.path.join(base, re.sub(r"[^\w.]+", "-", name).strip("-")) if base
              else str(tmp_path))
    if base:
        shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "logs"), exist_ok=True)
    return folder


@pytest.fixture
def logs(shots):
    return os.path.join(shots, "logs")


@pytest.fixture
def x_session(logs):
    with XSession(SCREEN, logs) as session:
        yield session


@pytest.fixture
def wm_session(logs):
    """The X server under openbox, which frames, places and focuses the windows."""
    with XSession(SCREEN, logs, window_manager=True) as session:
        yield session


@pytest.fixture(scope="session")
def pointer(pytestconfig):
    path = pytestconfig.getoption("pointer")
    return os.path.abspath(path) if path else None


@pytest.fixture
def wayland_session(logs, pointer, scale, request):
    """A headless sway at the scale, the screen given in its units whatever the scale; with
    the marker client_frames, one that leaves the frames to the windows."""
    frames = request.node.get_closest_marker("client_frames") is not None
    with WaylandSession(SCREEN, logs, pointer, scale, client_frames=frames) as session:
        yield session


# What a scenario parametrises, and what it runs on unless it does: an X server at a scale of 1
# and 24 bits a pixel.
@pytest.fixture
def desktop():
    return "x"


@pytest.fixture
def scale():
    return 1


@pytest.fixture
def depth():
    return 24


@pytest.fixture
def dense_screen():
    """The device pixels of the X screen a scaled session runs on."""
    return DENSE_SCREEN


@pytest.fixture
def desktop_session(desktop, scale, depth, dense_screen, logs, request):
    """The session of the scenario's desktop: x, x at a scale beyond 1 (its screen given in the
    program's units), wm or wayland."""
    if desktop == "wayland":
        yield request.getfixturevalue("wayland_session")
    elif desktop == "wm":
        yield request.getfixturevalue("wm_session")
    elif scale != 1:
        with ScaledXSession(dense_screen, logs, scale) as session:
            yield session
    else:
        with XSession(SCREEN, logs, depth=depth) as session:
            yield session


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # The fixtures look at how the test went, to keep the screen of a failure.
    outcome = yield
    report = outcome.get_result()
    if report.when == "call":
        item.call_failed = report.failed


def keep_failure(table, request):
    """Keeps the screen as the test failed, while the server still shows it."""
    server = table.session.server
    if getattr(request.node, "call_failed", False) and server is not None \
            and server.poll() is None:
        table.shot("failed")
        return True
    return False


@pytest.fixture
def unstarted(desktop_session, desktop, shots, request):
    """The table of a scenario that starts the program itself."""
    table = Table(desktop_session, shots, desktop)
    yield table
    keep_failure(table, request)


@pytest.fixture
def started(desktop_session, desktop, program, shots, logs, request, pytestconfig):
    """The program started on the scenario's desktop, its window in place and still, showing
    the five cards: the table and that first screen. The program must end with success when its
    window is closed, after the test or by it. With the marker renamed_program, started from a
    copy of another name."""
    if request.node.get_closest_marker("renamed_program") is not None:
        renamed = os.path.join(logs, RENAMED_PROGRAM)
        shutil.copy2(program, renamed)
        program = renamed
    table = Table(desktop_session, shots, desktop)
    screen = table.keep(table.start(program, {}), "start")
    picture = pytestconfig.getoption("window_picture")
    if picture:
        keep_window(table, screen, picture)
    yield table, screen
    if keep_failure(table, request):
        return
    if table.session.program.poll() is None:
        table.close_and_expect_success()
    else:
        status = table.session.program.returncode
        require(status == 0, "the program ends with success", "exit status 0",
                f"exit status {status}\n{table.session.program_output()}")


def pytest_collection_modifyitems(items):
    # Each test is marked with what it needs, from the sessions it runs in.
    needs = {"x_session": "x", "wm_session": "window_manager", "wayland_session": "wayland",
             "accessibility_bus": "accessibility", "screen_reader": "screen_reader",
             "touch_table": "touch"}
    desktops = {"x": "x", "wm": "window_manager", "wayland": "wayland"}
    for item in items:
        marks = {needs[name] for name in getattr(item, "fixturenames", ()) if name in needs}
        params = getattr(getattr(item, "callspec", None), "params", {})
        if "desktop_session" in getattr(item, "fixturenames", ()):
            desktop = params.get("desktop", "x")
            marks.add(desktops[desktop])
            marks.update(("x",) if desktop == "wm" else ())
        for mark in sorted(marks):
            item.add_marker(mark)


def focus_without_pointer(session, window):
    """Gives the window the keyboard as a window manager would, without touching the pointer,
    and leaves the pointer in the screen's corner, away from the window."""
    session.move(SCREEN[0] - 1, SCREEN[1] - 1)
    session.xdotool("windowfocus", "--sync", window)


@pytest.fixture
def table(started):
    """The card table on the X server, showing its five cards, with the keyboard."""
    table, _ = started
    focus_without_pointer(table.session, table.window)
    return table


@pytest.fixture
def touch_table(x_session, program, shots):
    """The card table with a touch screen of its own over TUIO, the pointer far away in the
    screen's corner: a table, the touch screen, and the starting screen."""
    port = free_port()
    table = Table(x_session, shots, "touch")
    screen = table.keep(table.start(program, {
        "QT_QPA_GENERIC_PLUGINS": f"tuiotouch:udp={port}"}), "start")
    # Touches go to the window that has the keyboard.
    focus_without_pointer(x_session, table.window)
    with TouchScreen(port, CLIENT_SIZE) as fingers:
        yield table, fingers, screen
    table.close_and_expect_success()


@pytest.fixture(scope="session")
def accessibility_bus(tmp_path_factory):
    """One D-Bus session for the run: the accessibility library reads the session it was first
    loaded on, for the life of the process."""
    with AccessibilityBus(str(tmp_path_factory.mktemp("bus"))) as bus:
        os.environ.update(bus.environment())
        yield bus


@pytest.fixture
def pyatspi(accessibility_bus):
    import pyatspi
    return pyatspi


class AccessibleTable:
    """The card table joined to the desktop's accessibility tree, as a reader reads it."""

    def __init__(self, session, reader, frame, window):
        self.session = session
        self.reader = reader
        self.frame = frame
        self.window = window

    def cards(self):
        found = [o for o in self.reader.everything(self.frame)
                 if o.getRole() == self.reader.pyatspi.ROLE_IMAGE]
        require([c.name for c in found] == CARD_NAMES, "the five cards are in the tree",
                CARD_NAMES, [c.name for c in found])
        return found

    def one(self, role, name):
        return self.reader.one(self.frame, role, name)

    def until(self, probe, what, expected, seen):
        self.reader.until(probe, what, expected, seen)


@pytest.fixture
def accessible_table(accessibility_bus, pyatspi, x_session, program):
    reader, frame = start_accessible(x_session, accessibility_bus, pyatspi, program)
    window = wait_until(x_session.visible_windows, WAIT)[0]
    focus_without_pointer(x_session, window)
    yield AccessibleTable(x_session, reader, frame, window)
    x_session.close(window)
    require(x_session.wait_for_exit(WAIT) == 0, "closing the window ends the program",
            "exit status 0", x_session.program_output())


@pytest.fixture
def screen_reader(accessibility_bus, x_session, logs):
    """Orca on the scenario's display and the run's accessibility bus, started before the
    program, as a reader is already running when a user opens a program."""
    with ScreenReader(x_session.environment(accessibility_bus.environment()), logs) as orca:
        orca.wait_until_ready(WAIT)
        yield orca


@pytest.fixture
def spoken_table(screen_reader, accessible_table):
    """The card table under Orca, once Orca has presented the window and its focus."""
    started = time.monotonic()
    screen_reader.wait_to_say(0, "Table de cartes", "Orca presents the card table's window",
                              WAIT - (time.monotonic() - started))
    return accessible_table, screen_reader

