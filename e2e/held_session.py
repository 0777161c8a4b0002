# SPDX-License-Identifier: MIT
"""A whole screen reader session held open, for test_killed_run.py to kill without warning:
it reports what it started, then waits to be killed."""

import json
import os
import time


def group_members(group):
    """The processes of a process group, as the system lists them now."""
    members = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if entry.isdigit() and int(fields[2]) == group:
            members.append(int(entry))
    return members


def test_holds_a_session(spoken_table, accessibility_bus):
    table, orca = spoken_table
    session = table.session
    pids = [session.server.pid, session.program.pid, orca.process.pid,
            *group_members(accessibility_bus.daemon.pid)]
    with open(os.environ["CARDTABLE_HELD_REPORT"], "w") as report:
        json.dump({"pids": pids, "folders": [accessibility_bus.runtime]}, report)
    time.sleep(120)
