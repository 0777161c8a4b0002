# SPDX-License-Identifier: MIT
"""The processes of a session: started so that they die with the harness, their logs kept by
themselves, ended in turn, and a reaper apart from the harness that takes what is left once the
harness has been killed without warning. Also the failure every check raises."""

import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import subprocess
import sys
import time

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


def find_tool(name):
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



class ProgramSession:
    """The program under test, started on a session's display as a user starts it, its output
    kept in the session's log folder. A session gives program_environment()."""

    def _start(self, *steps):
        """Takes the session's steps up in turn; when one fails, whatever the steps before it
        started is ended before the failure goes on."""
        try:
            for step in steps:
                step()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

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

