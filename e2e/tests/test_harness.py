# SPDX-License-Identifier: MIT
"""The end-to-end harness itself: what it leaves behind when it is killed, how long it waits
for a virtual pointer that never answers, and the logs it keeps open."""

import argparse
import gc
import json
import os
import signal
import subprocess
import sys
import time
import warnings

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import waylandsession  # noqa: E402
from accessibility import AccessibilityBus  # noqa: E402
from processes import CheckFailed, read_line, wait_until  # noqa: E402
from waylandsession import WaylandSession  # noqa: E402
from xsession import XSession  # noqa: E402

SCREEN = (640, 480)
# Each kind of session, marked with what it needs.
KINDS = [pytest.param("x", marks=pytest.mark.x),
         pytest.param("x-window-manager", marks=[pytest.mark.x, pytest.mark.window_manager]),
         pytest.param("wayland", marks=pytest.mark.wayland),
         pytest.param("accessibility-bus", marks=[pytest.mark.x, pytest.mark.accessibility])]


def start_time(pid):
    """The process's start time, or None once it is gone or only a zombie: a pid seen again
    with another start time is another process."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return None
    return None if fields[0] in ("Z", "X") else fields[19]


def using(folder):
    """The live processes that run in folder or were started with it: in their command line
    or their environment (a runtime folder)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as command, \
                    open(f"/proc/{pid}/environ", "rb") as environment:
                said = command.read() + environment.read()
        except OSError:
            continue
        if folder.encode() in said and start_time(pid) is not None:
            found.append(int(pid))
    return found


def open_session(kind, logs, pointer):
    if kind == "wayland":
        return WaylandSession(SCREEN, logs, pointer)
    if kind == "accessibility-bus":
        return AccessibilityBus(logs)
    return XSession(SCREEN, logs, window_manager=kind == "x-window-manager")


def bus_sockets(address):
    """The files a D-Bus address listens on: each unix:path= of it."""
    return [part.split(",")[0][len("unix:path="):] for part in address.split(";")
            if part.startswith("unix:path=")]


def hold(kind, logs, program, pointer):
    """Opens a session with the program on it, says what it started, and waits to be killed.
    The D-Bus session is held with the program on an X server and read as a screen reader
    reads it, so that it has started the desktop's accessibility bus and registry."""
    if kind == "accessibility-bus":
        with AccessibilityBus(logs) as bus, XSession(SCREEN, logs) as session:
            os.environ.update(bus.environment())
            import pyatspi
            session.start_program(program, {**bus.environment(),
                                            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            pyatspi.Registry.getDesktop(0)
            wait_until(lambda: os.path.exists(os.path.join(bus.runtime, "at-spi", "bus")), 10)
            print(json.dumps({"pids": [bus.daemon.pid, session.program.pid, session.server.pid],
                              "folder": bus.runtime, "sockets": bus_sockets(bus.address)}),
                  flush=True)
            time.sleep(600)
    with open_session(kind, logs, pointer) as session:
        session.start_program(program, {})
        started = [session.program, session.server,
                   getattr(session, "manager", None), getattr(session, "pointer", None)]
        print(json.dumps({"pids": [p.pid for p in started if p is not None],
                          "folder": getattr(session, "_dir", None)}), flush=True)
        time.sleep(600)


@pytest.mark.parametrize("kind", KINDS)
def test_a_killed_harness_leaves_nothing_behind(kind, program, pointer, tmp_path):
    """A harness killed without warning, as a CTest timeout kills it, takes everything it
    started with it: servers, window manager, compositor (which runs as another user when the
    harness is root), pointer, program and D-Bus session with what it started on request, and
    the folders of the compositor and of the D-Bus session."""
    harness = subprocess.Popen(
        [sys.executable, "-B", os.path.abspath(__file__), "--program", program,
         "--pointer", pointer or "", "--hold", kind, "--logs", str(tmp_path)],
        stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    try:
        said = json.loads(read_line(harness.stdout, 30) or b"{}")
        started = {pid: start_time(pid) for pid in said.get("pids", [])}
    finally:
        harness.kill()
        harness.wait()
        harness.stdout.close()
    assert started, f"the {kind} session did not start"
    assert None not in started.values(), "a process of the session ended by itself"

    def left():
        return [pid for pid, time in started.items() if start_time(pid) == time]
    wait_until(lambda: not left(), 10, 0.05)
    assert left() == [], f"processes of the {kind} session outlive the harness"
    if said["folder"]:
        wait_until(lambda: not using(said["folder"]), 10, 0.05)
        assert using(said["folder"]) == [], f"processes of {said['folder']} outlive the harness"
        gone = wait_until(lambda: not os.path.lexists(said["folder"]), 10, 0.05)
        assert gone, f"{said['folder']} outlives the harness"
    for socket in said.get("sockets", []):
        gone = wait_until(lambda: not os.path.lexists(socket), 10, 0.05)
        assert gone, f"the D-Bus socket {socket} outlives the harness"


@pytest.mark.wayland
def test_a_silent_pointer_fails_the_session_in_time(tmp_path, monkeypatch):
    """A virtual pointer that takes its orders and never answers fails the session in its
    time, and the session still ends cleanly."""
    pointer = tmp_path / "silent-pointer"
    pointer.write_text("#!/bin/sh\nexec sleep 600\n")
    pointer.chmod(0o755)
    monkeypatch.setattr(waylandsession, "POINTER_PATIENCE", 1)

    # A read with no time limit would wait for ever: the alarm turns that into a failure.
    def stuck(_signum, _frame):
        raise AssertionError("the harness still waits for the pointer's answer")
    previous = signal.signal(signal.SIGALRM, stuck)
    signal.alarm(30)
    try:
        session = WaylandSession(SCREEN, str(tmp_path), str(pointer))
        with pytest.raises(CheckFailed, match="the virtual pointer did not play move"):
            with session:
                pass
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)
    assert session.pointer is None
    assert session.compositor is None
    folder = os.path.dirname(session.compositor_runtime)
    assert not os.path.lexists(folder), f"{folder} stays"


@pytest.mark.parametrize("kind", KINDS)
def test_the_harness_keeps_no_log_open(kind, pointer, tmp_path):
    """Each session's processes write their own logs; the harness keeps none of them open."""
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always", ResourceWarning)
        with open_session(kind, str(tmp_path), pointer):
            pass
        gc.collect()
    assert [str(w.message) for w in seen if w.category is ResourceWarning] == []


def main():
    # Run by the killed-harness test: holds a session until it is killed.
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="the built card table program")
    parser.add_argument("--pointer", help="the built virtual pointer, for Wayland")
    parser.add_argument("--hold", required=True, help="the kind of session to hold")
    parser.add_argument("--logs", required=True)
    arguments = parser.parse_args()
    hold(arguments.hold, arguments.logs, arguments.program, arguments.pointer or None)


if __name__ == "__main__":
    main()
