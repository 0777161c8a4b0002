# SPDX-License-Identifier: MIT
"""The desktop's screen reader, Orca, run on a private session with speech on but no speech
server to speak through: it writes each utterance it would speak into its debug log, which is
read back here. (Switched off with --disable speech, it would also drop every message it
presents of its own accord, such as a focused object's new description.)"""

import os
import re
import shutil
import sys
import time

from processes import CheckFailed, require, start_logged, stop_process, wait_until

# Orca refuses to start while another Orca of the same user runs anywhere on the machine, and
# names itself "orca" so that every later one refuses too: parallel runs, or a user's own reader,
# would stop one another. This starts the installed Orca as it is, with only that check taken
# out, its process left under the interpreter's name, and its debug log written line by line
# (it would otherwise keep kilobytes of it back until it ends). It is given no speech server to
# load, so it neither starts the machine's speech service nor makes a sound.
_LAUNCHER = """
import builtins, runpy, sys
from orca import settings
settings.speechServerFactory = "none"
settings.speechFactoryModules = []
main = runpy.run_path(sys.argv[1], run_name="orca_launcher")["main"]
main.__globals__.update(
    otherOrcas=lambda: [], setProcessName=lambda name: None,
    open=lambda path, mode="r": builtins.open(path, mode, buffering=1, encoding="utf-8"))
sys.argv = ["orca", *sys.argv[2:]]
sys.exit(main())
"""

# One line of Orca's debug log per utterance: a time, then the text in quotes, then the voice.
_UTTERANCE = re.compile(r"^[\d:.]+ - SPEECH OUTPUT: '(.*?)'(?: voice=\w+)? ?\{[^{}]*\}$",
                        re.MULTILINE | re.DOTALL)


def utterances(log_text):
    """Everything a debug log says Orca spoke, in order."""
    return _UTTERANCE.findall(log_text)


class ScreenReader:
    """Orca on a session's display and D-Bus session, its preferences and log in log_dir."""

    def __init__(self, environment, log_dir):
        self.environment = environment
        self.log_dir = log_dir
        self.debug_log = os.path.join(log_dir, "orca-debug.log")
        self.process = None

    def __enter__(self):
        orca = shutil.which("orca")
        require(orca, "Orca is installed", "orca on PATH (scripts/install-deps installs it)",
                "nothing")
        # Fresh preferences each time: Orca writes back what it ran with.
        home = os.path.join(self.log_dir, "orca-home")
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(home)
        environment = dict(self.environment, HOME=home, XDG_CONFIG_HOME=home,
                           XDG_DATA_HOME=home, XDG_CACHE_HOME=home)
        self.process = start_logged(
            [sys.executable, "-I", "-c", _LAUNCHER, orca, "--disable", "braille", "--disable", "main-window", "--disable", "splash-window",
             "--user-prefs", os.path.join(home, "prefs"), "--debug-file", self.debug_log],
            os.path.join(self.log_dir, "orca.log"), env=environment)
        return self

    def __exit__(self, *_):
        stop_process(self.process)
        self.process = None
        return False

    def log(self):
        try:
            with open(self.debug_log, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def spoken(self):
        return utterances(self.log())

    def wait_until_ready(self, timeout):
        """Orca has read the desktop and presents what has the focus."""
        def ready():
            if self.process.poll() is not None:
                raise CheckFailed("Orca ended at start\n    expected: it runs\n"
                                  f"    seen:     exit status {self.process.returncode}\n"
                                  f"{self.output()}")
            return "Startup complete" in self.log()
        require(wait_until(ready, timeout, 0.1), "Orca starts", "its start-up complete",
                f"not in time\n{self.output()}")

    def output(self):
        with open(os.path.join(self.log_dir, "orca.log"), errors="replace") as output:
            return output.read()

    def mark(self):
        """Where the utterances said from now on begin."""
        return len(self.spoken())

    def said_since(self, mark):
        return self.spoken()[mark:]

    def wait_to_say(self, mark, wanted, what, timeout):
        """Waits until Orca has said an utterance holding wanted since mark; returns the
        utterances said since mark, once it has gone quiet."""
        found = wait_until(lambda: any(wanted in u for u in self.said_since(mark)), timeout, 0.1)
        time.sleep(0.3)
        said = self.said_since(mark)
        require(found, what, f"an utterance holding {wanted!r}", said)
        return said
