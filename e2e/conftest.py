# SPDX-License-Identifier: MIT
"""The sessions the pytest scenarios run the card table in: a private X server, a private D-Bus
session with the desktop's accessibility bus, Orca, and a touch screen over TUIO. Each piece
ends with its test; what a killed run leaves, the sessions' own reapers take away."""

import os
import re
import sys
import time

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from accessibility_e2e import CARD_NAMES, AccessibilityBus, start_accessible  # noqa: E402
from cardtable_e2e import CLIENT_SIZE, Table  # noqa: E402
from screenreader import ScreenReader  # noqa: E402
from tuio import TouchScreen, free_port  # noqa: E402
from xsession import XSession, exit_on_signals, require, wait_until  # noqa: E402

SCREEN = (1280, 800)
WAIT = 15.0


def pytest_addoption(parser):
    parser.addoption("--program", help="the built card table program")
    parser.addoption("--screenshots", help="where each scenario keeps its screens and logs")


def pytest_configure(config):
    # A stop signal (a CTest timeout's first word) ends the run through every cleanup.
    exit_on_signals()


@pytest.fixture(scope="session")
def program(pytestconfig):
    path = pytestconfig.getoption("program")
    if not path:
        raise pytest.UsageError("--program names the built card table")
    return path


@pytest.fixture
def shots(pytestconfig, request, tmp_path):
    """The scenario's own folder for screens and the logs of everything it started."""
    base = pytestconfig.getoption("screenshots")
    folder = (os.path.join(base, "pytest", re.sub(r"\W+", "-", request.node.name))
              if base else str(tmp_path))
    os.makedirs(os.path.join(folder, "logs"), exist_ok=True)
    return folder


@pytest.fixture
def logs(shots):
    return os.path.join(shots, "logs")


@pytest.fixture
def x_session(logs):
    with XSession(SCREEN, logs) as session:
        yield session


def focus_without_pointer(session, window):
    """Gives the window the keyboard as a window manager would, without touching the pointer,
    and leaves the pointer in the screen's corner, away from the window."""
    session.move(SCREEN[0] - 1, SCREEN[1] - 1)
    session.xdotool("windowfocus", "--sync", window)


@pytest.fixture
def table(x_session, program, shots):
    """The card table on the X server, showing its five cards, with the keyboard."""
    table = Table(x_session, 1, shots, "x")
    table.keep(table.start(program, {}), "start")
    focus_without_pointer(x_session, table.window)
    yield table
    table.close_and_expect_success()


@pytest.fixture
def touch_table(x_session, program, shots):
    """The card table with a touch screen of its own over TUIO, the pointer far away in the
    screen's corner: a table, the touch screen, and the starting screen."""
    port = free_port()
    table = Table(x_session, 1, shots, "touch")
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

