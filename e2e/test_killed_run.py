# SPDX-License-Identifier: MIT
"""A pytest run killed without warning, as a CTest timeout kills it, leaves nothing behind: not
the X server, the program, Orca, nor the D-Bus session with what it started on request, nor the
session's folder."""

import json
import os
import signal
import subprocess
import sys

from processes import require, wait_until


def start_time(pid):
    """When the process started, or None once it is gone: a pid used again is another process."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[19]
    except (OSError, IndexError):
        return None


def test_a_killed_run_leaves_nothing_behind(program, tmp_path):
    report = tmp_path / "held.json"
    here = os.path.dirname(os.path.abspath(__file__))
    run = subprocess.Popen(
        [sys.executable, "-B", "-m", "pytest", "-q", "-p", "no:cacheprovider",
         f"--basetemp={tmp_path / 'held'}", f"--program={program}",
         os.path.join(here, "held_session.py")],
        cwd=here, env={**os.environ, "CARDTABLE_HELD_REPORT": str(report)},
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        held = wait_until(lambda: report.exists() and report.read_text(), 40, 0.1)
    finally:
        run.send_signal(signal.SIGKILL)
        run.wait()
    require(held, "the held session starts", "its report", "none")
    said = json.loads(held)
    started = {pid: start_time(pid) for pid in said["pids"]}
    require(None not in started.values() and len(started) >= 5,
            "the session runs its server, program, Orca and D-Bus session", "all running",
            started)

    def left():
        return [pid for pid, time in started.items() if start_time(pid) == time]
    wait_until(lambda: not left(), 10, 0.05)
    require(not left(), "nothing the run started outlives it", "no process", left())
    gone = wait_until(lambda: not any(os.path.lexists(f) for f in said["folders"]), 10, 0.05)
    require(gone, "the D-Bus session's folder goes with it", "no folder", said["folders"])
