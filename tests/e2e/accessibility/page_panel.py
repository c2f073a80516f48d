#!/usr/bin/python3
"""Answers a page's confirm panel only through the accessibility tree, as a screen
reader user would: the panel is found by its role and the company's name, its text
is read, and one of its buttons, found by name, is activated.

    page_panel.py '<json: expected names>'

Keys: company, message, ok, cancel, answer (the name of the button to activate).
Also checks that every control of the app's windows has a name. That walks the main
window too, where the page, whose script waits for the panel, must be out of the tree:
its process could not answer. Prints one line per step; exits 1 on the first step that
fails, with what the tree held.
"""
import json
import sys

import pyatspi

from atspi_tree import activate, app, check_every_control_named, children, find, log, own, showing, wait

sys.stderr = sys.stdout  # the test reads one stream
NAMES = json.loads(sys.argv[1])

wait("app in the accessibility tree", app)


def panel():
    """The showing alert or dialog of that name among the app's own nodes: the panel's
    window itself with older libadwaita, the dialog inside that window from 1.6 on."""
    queue = [app()]
    while queue:
        node = queue.pop(0)
        if node is None or not own(node):
            continue
        if (
            node.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
            and node.name == NAMES["company"]
            and showing(node)
        ):
            return node
        queue.extend(children(node))
    return None


dialog = wait("panel named %r" % NAMES["company"], panel)
log("found the panel %r (%s)" % (dialog.name, dialog.getRoleName()))
wait("the panel's heading", lambda: find(pyatspi.ROLE_LABEL, NAMES["company"], dialog))
wait("the page's question %r" % NAMES["message"], lambda: find(pyatspi.ROLE_LABEL, NAMES["message"], dialog))
log("read the question %r" % NAMES["message"])
buttons = {}
for key in ("ok", "cancel"):
    buttons[key] = wait(
        "%r button in the panel" % NAMES[key], lambda: find(pyatspi.ROLE_PUSH_BUTTON, NAMES[key], dialog)
    )
    log("found the %r button" % NAMES[key])



def fields(node):
    found = [node] if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and showing(node) else []
    for child in children(node):
        found += fields(child)
    return found


for field in fields(dialog):
    log("the panel's field: %s named %r" % (field.getRoleName(), field.name))
check_every_control_named()

activate(buttons[NAMES["answer"]], "%r button" % NAMES[NAMES["answer"]])
wait("the panel closed", lambda: panel() is None)
log("the panel closed")
log("PASS")
