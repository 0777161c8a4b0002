# SPDX-License-Identifier: MIT
"""The card table read as a screen reader reads it: the real program on a private X server and a
private D-Bus session with the desktop's accessibility bus, its tree read over AT-SPI with
pyatspi while real keys and pointer moves reach it through the X server."""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cardtable_e2e import fan_centre, fan_place  # noqa: E402
from xsession import (CheckFailed, HarnessReaper, XSession, exit_on_signals,  # noqa: E402
                      read_line, require, start_logged, stop_process, wait_until)

CLIENT_PLACE = (156, 182)
CLIENT_SIZE = (973, 568)
STATUS_BAR_HEIGHT, TOP_BAR_HEIGHT = 26, 33
BARE_TABLE = (900, 480)
QUEEN_SEEN = (406, 200)  # on the queen in the starting row, where the king does not cover it
CARD_NAMES = ["As de pique", "Dix de cœur", "Valet de trèfle", "Dame de cœur", "Roi de cœur"]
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


def check_tree(reader, frame, session, window):
    """Every control a user meets, named in French, as the screen shows it."""
    require(frame.name == "Table de cartes", "the window's accessible name", "'Table de cartes'",
            repr(frame.name))
    title = session.window_name(window)
    require(title.strip() == "", "the title bar stays empty", "a blank title", repr(title))
    pyatspi = reader.pyatspi
    for name, label in (("Numéro de la carte", "Incliner Carte n°"),
                        ("Angle en degrés", "Degrés")):
        edit = reader.one(frame, pyatspi.ROLE_TEXT, name)
        require(edit.getState().contains(pyatspi.STATE_EDITABLE), f"{name!r} is editable",
                "an editable text", "read-only")
        require(reader.labels(edit) == [label], f"{name!r} is labelled by its label", [label],
                reader.labels(edit))
        require(edit.description == "Enter pour incliner", f"{name!r} keeps its hint",
                "'Enter pour incliner'", repr(edit.description))
    help_text = reader.one(frame, pyatspi.ROLE_TEXT, "Aide")
    require(reader.text(help_text).startswith("Pour riper une carte"),
            "the help text reads as its nine lines", "'Pour riper une carte ...'",
            repr(reader.text(help_text)[:40]))
    status = reader.one(frame, pyatspi.ROLE_STATUS_BAR, "Barre d'état")
    require(reader.text(status) == "", "the status bar is empty at start", "''",
            repr(reader.text(status)))
    fan_button = reader.one(frame, pyatspi.ROLE_PUSH_BUTTON, "Jeu en éventail")
    help_button = reader.one(frame, pyatspi.ROLE_PUSH_BUTTON, "Aide")
    for button, key in ((help_button, "F1"), (fan_button, "F5")):
        require(key in button.description, f"{button.name!r} tells its key", key,
                repr(button.description))
    cards = [o for o in reader.everything(frame) if o.getRole() == pyatspi.ROLE_IMAGE]
    require([c.name for c in cards] == CARD_NAMES,
            "the five cards are pictures named after their cards, the hidden template none",
            CARD_NAMES, [c.name for c in cards])
    stacks = ["derrière 4 cartes", "derrière 3 cartes", "derrière 2 cartes", "derrière 1 carte",
              "au premier plan"]
    for index, card in enumerate(cards):
        expected = description(0, 30 + 93 * index, 80, stacks[index])
        require(card.description == expected, f"{card.name} is described by its angle and place",
                repr(expected), repr(card.description))
    return {"cards": cards, "status": status, "help": help_text,
            "number": reader.one(frame, pyatspi.ROLE_TEXT, "Numéro de la carte"),
            "angle": reader.one(frame, pyatspi.ROLE_TEXT, "Angle en degrés")}


def scenario(session, reader, frame, shots):
    window = session.visible_windows()[0]
    seen = check_tree(reader, frame, session, window)
    origin = CLIENT_PLACE

    def at(point):
        return origin[0] + point[0], origin[1] + point[1]

    # The pointer over the queen: the status bar reads what it shows.
    session.move(*at(QUEEN_SEEN))
    reader.until(lambda: reader.text(seen["status"]).endswith(" Carte n°4"),
                 "the status bar reads the card under the pointer", "'... Carte n°4'",
                 lambda: repr(reader.text(seen["status"])))
    status = reader.text(seen["status"])
    require(status.startswith(" x = ") and " y = " in status,
            "the status bar reads the pointer's place", "' x = ... y = ... Carte n°4'",
            repr(status))

    # Nobody gives a window the keyboard without a window manager: a click on the bare table
    # does, as a user of such a display would do. The focus is in the angle's edit.
    session.click(*at(BARE_TABLE))
    reader.until(lambda: reader.focused(seen["angle"]), "the angle's edit has the keyboard",
                 "focused", lambda: "not focused")
    session.type("45")
    session.key("Tab")
    reader.until(lambda: reader.focused(seen["number"]), "Tab takes the keyboard to the card "
                 "number", "focused", lambda: "not focused")
    session.type("5")
    reader.descriptions.clear()
    session.key("Return")
    king = seen["cards"][4]
    inclined = description(45, 402, 80, "au premier plan")
    reader.until(lambda: king.description == inclined, "the king's description follows the "
                 "incline", repr(inclined), lambda: repr(king.description))
    reader.until(lambda: ("Roi de cœur", inclined) in reader.descriptions,
                 "a reader is told of the king's new description", ("Roi de cœur", inclined),
                 lambda: reader.descriptions)

    # F1 with the focus in the card number's edit hides the help and types nothing.
    session.key("F1")
    reader.until(lambda: not reader.showing(seen["help"]), "F1 hides the help", "not showing",
                 lambda: "showing")
    require(reader.text(seen["number"]) == "5" and reader.focused(seen["number"]),
            "F1 leaves the edit as it was", "'5', focused",
            f"{reader.text(seen['number'])!r}, focused: {reader.focused(seen['number'])}")
    session.key("F1")
    reader.until(lambda: reader.showing(seen["help"]), "F1 again shows the help", "showing",
                 lambda: "hidden")

    # F5 with the focus back in the angle's edit lays the fan out; every card tells its place.
    session.key("shift+Tab")
    reader.until(lambda: reader.focused(seen["angle"]), "Shift+Tab takes the keyboard back to "
                 "the angle", "focused", lambda: "not focused")
    session.key("F5")
    centre = fan_centre(*CLIENT_SIZE, STATUS_BAR_HEIGHT, TOP_BAR_HEIGHT)
    for index, card in enumerate(seen["cards"]):
        angle, left, top = fan_place(centre, index, len(seen["cards"]))
        stack = "au premier plan" if index == 4 else (
            "derrière 1 carte" if index == 3 else f"derrière {4 - index} cartes")
        expected = description(angle, left, top, stack)
        reader.until(lambda: card.description == expected, f"{card.name} is described in its "
                     "place in the fan", repr(expected), lambda: repr(card.description))
    require(not reader.showing(seen["help"]), "the fan hides the help", "not showing", "showing")
    require(reader.text(seen["angle"]) == "45" and reader.focused(seen["angle"]),
            "F5 leaves the edit as it was", "'45', focused",
            f"{reader.text(seen['angle'])!r}, focused: {reader.focused(seen['angle'])}")
    session.grab().save_png(os.path.join(shots, "a11y-fan.png"))
    return window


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


def run(program, shots):
    logs = os.path.join(shots, "logs", "a11y")
    os.makedirs(logs, exist_ok=True)
    with AccessibilityBus(logs) as bus, XSession((1280, 800), logs) as session:
        # The harness reads the tree through the same session as the program joins it.
        os.environ.update(bus.environment())
        import pyatspi
        reader, frame = start_accessible(session, bus, pyatspi, program)
        session.grab().save_png(os.path.join(shots, "a11y-start.png"))
        window = scenario(session, reader, frame, shots)
        session.close(window)
        status = session.wait_for_exit(WAIT)
        require(status == 0, "closing the window ends the program with success", "exit status 0",
                f"{status}\n{session.program_output()}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="the built card table program")
    parser.add_argument("--screenshots", required=True, help="where the screens are kept")
    arguments = parser.parse_args()
    exit_on_signals()
    os.makedirs(arguments.screenshots, exist_ok=True)
    started = time.monotonic()
    try:
        run(arguments.program, arguments.screenshots)
    except CheckFailed as failure:
        print(f"FAILED accessibility: {failure}", file=sys.stderr)
        return 1
    except Exception:
        traceback.print_exc()
        return 2
    print(f"passed accessibility in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
