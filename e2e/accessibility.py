# SPDX-License-Identifier: MIT
"""The card table as a screen reader reads it: a private D-Bus session with the desktop's
accessibility bus, the program joined to it, and its tree read over AT-SPI with pyatspi."""

import os
import shutil
import signal
import tempfile

from processes import (CheckFailed, HarnessReaper, read_line, require, start_logged,
                       stop_process, wait_until)
from table_model import CARD_NAMES

WAIT = 15.0


class AccessibilityBus:
    """A D-Bus session of the scenario's own. The desktop's accessibility bus and its registry
    are started by the session itself, on the first request for them, as on a desktop; their
    sockets, and the session's own, go in a private runtime folder, away from any other
    session's, and go with it however the harness ends (a socket the bus makes in /tmp by
    itself outlives the bus)."""

    def __init__(self, log_dir):
        self.log_dir = log_dir
        self.runtime = tempfile.mkdtemp(prefix="cardtable-a11y-")
        os.chmod(self.runtime, 0o700)
        self.daemon = None
        self.address = None
        self._reaper = None

    def __enter__(self):
        daemon = shutil.which("dbus-daemon")
        require(daemon, "dbus-daemon is installed", "dbus-daemon on PATH (scripts/install-deps "
                "installs dbus)", "nothing")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        read_end, write_end = os.pipe()
        # A process group of its own: what it starts on request ends with it.
        try:
            try:
                self.daemon = start_logged(
                    [daemon, "--session", "--nofork", f"--print-address={write_end}",
                     f"--address=unix:path={self.socket()}"],
                    os.path.join(self.log_dir, "dbus.log"), pass_fds=(write_end,), env=env,
                    start_new_session=True)
            finally:
                os.close(write_end)
            self._reaper = HarnessReaper(self.runtime, group=self.daemon.pid)
            self.address = read_line(read_end, WAIT).decode(errors="replace").strip()
        finally:
            os.close(read_end)
        if not self.address:
            self.__exit__(None, None, None)
            raise CheckFailed("the D-Bus session did not start\n    expected: its address\n"
                              "    seen:     nothing")
        return self

    def __exit__(self, *_):
        if self.daemon is not None:
            group = self.daemon.pid
            stop_process(self.daemon)
            try:
                os.killpg(group, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.daemon = None
        shutil.rmtree(self.runtime, ignore_errors=True)
        if self._reaper is not None:
            self._reaper.done()
            self._reaper = None
        return False

    def socket(self):
        """Where the session listens."""
        return os.path.join(self.runtime, "bus")

    def environment(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "XDG_RUNTIME_DIR": self.runtime}


class Reader:
    """What a screen reader sees of the program over AT-SPI, and the events it is sent."""

    def __init__(self, pyatspi, program_pid):
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.program_pid = program_pid
        self.descriptions = []  # (name, description) of each description change heard
        pyatspi.Registry.registerEventListener(
            self._heard, "object:property-change:accessible-description")

    def _heard(self, event):
        self.descriptions.append((event.source.name, event.source.description))

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def window(self):
        """The program's top-level window, once the program has joined the desktop's tree."""
        self.pump()
        desktop = self.pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            try:
                if application is None or application.get_process_id() != self.program_pid:
                    continue
            except Exception:  # an application that went away while asked
                continue
            frames = [application.getChildAtIndex(i) for i in range(application.childCount)]
            frames = [f for f in frames if f is not None and f.getRole() == self.pyatspi.ROLE_FRAME]
            if frames:
                return frames
        return None

    def everything(self, root):
        """Every object under root, depth first."""
        found, stack = [], [root]
        while stack:
            node = stack.pop()
            found.append(node)
            stack.extend(reversed([node.getChildAtIndex(i) for i in range(node.childCount)]))
        return found[1:]

    def one(self, root, role, name):
        matches = [o for o in self.everything(root) if o.getRole() == role and o.name == name]
        require(len(matches) == 1, f"one {self.pyatspi.Atspi.Role(role).value_nick} named "
                f"{name!r}", "exactly one", f"{len(matches)}")
        return matches[0]

    @staticmethod
    def text(accessible):
        text = accessible.queryText()
        return text.getText(0, text.characterCount)

    def labels(self, accessible):
        return [relation.getTarget(i).name for relation in accessible.getRelationSet()
                if relation.getRelationType() == self.pyatspi.RELATION_LABELLED_BY
                for i in range(relation.getNTargets())]

    def showing(self, accessible):
        return accessible.getState().contains(self.pyatspi.STATE_SHOWING)

    def focused(self, accessible):
        return accessible.getState().contains(self.pyatspi.STATE_FOCUSED)

    def until(self, probe, what, expected, seen):
        """Waits, handling what the bus brings meanwhile, until probe holds."""
        def pumped():
            self.pump()
            return probe()
        require(wait_until(pumped, WAIT, 0.05), what, expected, seen())


# What every card's description ends with: the keys and the fingers that act on it.
USAGE = ("Les flèches la ripent, de 10 avec Maj ; Page précédente et Page suivante la tournent "
         "de 15 degrés, de 1 avec Maj ; Origine ou Espace l'amène au premier plan. Au doigt : un "
         "doigt la ripe, deux doigts la tournent, deux appuis rapides l'amènent au premier plan.")


def description(angle, left, top, stack):
    return f"Inclinée à {angle:g} degrés, en x = {left} y = {top}, {stack}. {USAGE}"


def start_accessible(session, bus, pyatspi, program):
    """Starts the program on the session with its accessibility layer on, joined to bus; the
    reader of its tree and its one window, once the tree holds the cards."""
    session.start_program(program, {**bus.environment(), "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    reader = Reader(pyatspi, session.program.pid)
    frames = wait_until(reader.window, WAIT, 0.1)
    require(frames, "the card table joins the desktop's accessibility tree",
            "its window over AT-SPI", f"nothing\n{session.program_output()}")
    require(len(frames) == 1, "the program shows one window", 1, len(frames))
    # The cards are shown once the window is: wait until the tree holds them.
    reader.until(lambda: len([o for o in reader.everything(frames[0])
                              if o.getRole() == pyatspi.ROLE_IMAGE]) >= len(CARD_NAMES),
                 "the cards are in the tree", "five pictures", lambda: "fewer")
    return reader, frames[0]
