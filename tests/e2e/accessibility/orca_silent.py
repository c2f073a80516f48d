"""Runs Debian's Orca for one test's session with no speech synthesiser: every
utterance still goes to Orca's debug log as "SPEECH OUTPUT: '...'", where the test
reads it, but nothing waits on a sound device (speech-dispatcher's synthesiser
stalls Orca after a few utterances when there is none). Arguments are Orca's.

Orca's debug log is line-buffered here, so that what Orca says is in it at once.

Orca looks for other instances of itself by process name, among all of the user's
processes: it refuses to start beside one and, asked to replace it, kills it. Tests
run side by side, each with a screen reader of its own session, so that look-up is
turned off here."""
import builtins
import sys

ORCA = "/usr/bin/orca"


def _no_synthesiser():
    # Orca logs each utterance before it hands it to a speech server, and skips the
    # hand-over when there is none.
    pass


sys.argv = [ORCA] + sys.argv[1:]


def _line_buffered_open(path, mode="r", *args, **kwargs):
    # The debug log is written line by line, so that the test reads each utterance
    # as it is made, not when a block of the log fills.
    if "w" in mode and "buffering" not in kwargs and not args:
        kwargs["buffering"] = 1
    return builtins.open(path, mode, *args, **kwargs)


launcher = {"__name__": "orca_launcher", "__file__": ORCA, "open": _line_buffered_open}
with open(ORCA, encoding="utf-8") as source:
    exec(compile(source.read(), ORCA, "exec"), launcher)  # noqa: S102 - Debian's own launcher
launcher["otherOrcas"] = lambda: []
# Imported only now, after the launcher's own imports: Orca 48's modules import one
# another in an order of their own.
from orca import speech  # noqa: E402

speech.init = _no_synthesiser
sys.exit(launcher["main"]())
