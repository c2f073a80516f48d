#!/usr/bin/python3
"""Drives the start screen only through the accessibility tree, as a screen reader
user would: every control is found by its role and its name in the app's language.

    start_screen.py '<json: expected names>'

The names come from the test (keys below). Prints one line per step; exits 1 on the
first step that fails, with what the tree held.
"""
import json
import subprocess
import sys

import pyatspi

from atspi_tree import activate, app, fail, find, log, showing, wait

sys.stderr = sys.stdout  # the test reads one stream
NAMES = json.loads(sys.argv[1])


def type_into(field, text):
    """Focuses the field and types into it."""
    try:
        field.queryComponent().grabFocus()
    except Exception:  # GTK 4.8 does not take focus requests; the field has it from the start
        pass
    wait("focus on the e-mail field", lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 10)
    try:
        editable = field.queryEditableText()
        editable.setTextContents(text)
        how = "EditableText"
    except Exception:
        # No editable text interface here: type as the keyboard would.
        subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
        how = "keyboard"
    log("typed %r (%s)" % (text, how))
    try:
        read = field.queryText().getText(0, -1)
    except Exception as e:  # noqa: BLE001
        read = "(no text interface: %s)" % e
    # GTK 4.8's entry does not hand its text to AT-SPI; the app's answer below shows
    # what it received.
    log("the field reads back %r" % read)


def description_of(node):
    """What a screen reader reads as the node's description: its description, and the
    nodes it is described by (GTK 4.18 hands the relation over and leaves the
    description itself empty)."""
    parts = [node.description or ""]
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_DESCRIBED_BY:
            parts += [relation.getTarget(i).name or "" for i in range(relation.getNTargets())]
    return "\n".join(p for p in parts if p)


# --- The e-mail step -----------------------------------------------------------------
wait("app in the accessibility tree", app)
log("app: %r" % app().name)
field = wait("e-mail field named %r" % NAMES["emailTitle"], lambda: find(pyatspi.ROLE_TEXT, NAMES["emailTitle"]))
log("found the e-mail field; its description: %r" % description_of(field))
if NAMES["emailHint"] not in description_of(field):
    fail("the e-mail field is not described by the hint")
next_button = wait("%r button" % NAMES["next"], lambda: find(pyatspi.ROLE_PUSH_BUTTON, NAMES["next"]))
log("found the %r button" % NAMES["next"])

type_into(field, NAMES["unknownAddress"])
activate(next_button, "%r button" % NAMES["next"])
# The error is an alert, which screen readers speak as it shows.
error = wait("alert %r\n%s" % (NAMES["notSetUp"], ""), lambda: find(pyatspi.ROLE_ALERT, NAMES["notSetUp"]))
log("read the error: %r (%s)" % (error.name, error.getRoleName()))
field = wait("e-mail field again", lambda: find(pyatspi.ROLE_TEXT, NAMES["emailTitle"]))
wait("the error in the field's description", lambda: NAMES["notSetUp"] in description_of(field), 10)
log("the field's description now holds the error")
wait("focus back on the e-mail field", lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 10)
log("focus is back on the e-mail field")

# --- The sign-in step ----------------------------------------------------------------
type_into(field, NAMES["knownAddress"])
next_button = wait("%r button" % NAMES["next"], lambda: find(pyatspi.ROLE_PUSH_BUTTON, NAMES["next"]))
activate(next_button, "%r button" % NAMES["next"])
sign_in = wait(
    "%r button\n" % NAMES["signInButton"], lambda: find(pyatspi.ROLE_PUSH_BUTTON, NAMES["signInButton"])
)
log("found the %r button; its description: %r" % (NAMES["signInButton"], description_of(sign_in)))
if NAMES["signInTitle"] not in description_of(sign_in):
    fail("the sign-in button does not say which company")
wait("%r button" % NAMES["otherEmail"], lambda: find(pyatspi.ROLE_PUSH_BUTTON, NAMES["otherEmail"]))
log("found the %r button" % NAMES["otherEmail"])

# --- The browser-wait sheet ----------------------------------------------------------
activate(sign_in, "%r button" % NAMES["signInButton"])
if NAMES.get("mode") == "signin":
    # The browser completes the sign-in; the test sees the workspace open.
    log("PASS")
    sys.exit(0)


def sheet():
    root = app()
    for i in range(root.childCount):
        window = root.getChildAtIndex(i)
        if window is not None and window.name == NAMES["sheetHeading"] and showing(window):
            return window
    return None


sheet_window = wait("sheet named %r" % NAMES["sheetHeading"], sheet)
log("found the sheet %r (%s)" % (sheet_window.name, sheet_window.getRoleName()))
wait("sheet text", lambda: find(pyatspi.ROLE_LABEL, NAMES["sheetBody"], sheet_window))
log("read the sheet's text")
wait("%r button" % NAMES["sheetReopen"], lambda: find(pyatspi.ROLE_PUSH_BUTTON, NAMES["sheetReopen"], sheet_window))
cancel = wait("%r button" % NAMES["sheetCancel"], lambda: find(pyatspi.ROLE_PUSH_BUTTON, NAMES["sheetCancel"], sheet_window))
activate(cancel, "%r button" % NAMES["sheetCancel"])
wait("sheet closed", lambda: sheet() is None)
wait("%r button again" % NAMES["signInButton"], lambda: find(pyatspi.ROLE_PUSH_BUTTON, NAMES["signInButton"]))
log("the sheet closed and the sign-in step is back")
log("PASS")
