#!/usr/bin/python3
"""Operates the signed-in workspace only through the accessibility tree, as a screen
reader user would: the page's document is found inside the app's window, its
"Notify" button and its "Team" link by role and name, and each is activated.

    workspace.py '<json: expected names>'

Keys: step ("notify" activates the button, "team" the link and waits for the team
page's heading), notify (the button's name), team (the link's name), teamHeading (a
heading the team page shows). The test runs one step at a time, and checks what the
button did in between. Also checks that every control of the app's own windows has
a name. Prints one line per step; exits 1 on the first step that fails, with what
the tree held.
"""
import json
import sys

import pyatspi

from atspi_tree import activate, app, check_every_control_named, children, find, log, showing, wait

sys.stderr = sys.stdout  # the test reads one stream
NAMES = json.loads(sys.argv[1])

wait("app in the accessibility tree", app)


def document():
    """The showing web document of the app's window."""
    queue = [app()]
    while queue:
        node = queue.pop(0)
        if node is None:
            continue
        if node.getRole() == pyatspi.ROLE_DOCUMENT_WEB and showing(node):
            return node
        queue.extend(children(node))
    return None


page = wait("the workspace's document", document)
log("found the workspace's document %r" % page.name)
check_every_control_named()

if NAMES["step"] == "notify":
    notify = wait(
        "%r button in the page" % NAMES["notify"],
        lambda: find(pyatspi.ROLE_PUSH_BUTTON, NAMES["notify"], document()),
    )
    activate(notify, "%r button" % NAMES["notify"])
    log("PASS")
    sys.exit(0)

team = wait("%r link in the page" % NAMES["team"], lambda: find(pyatspi.ROLE_LINK, NAMES["team"], document()))
activate(team, "%r link" % NAMES["team"])
wait(
    "the team page's heading %r" % NAMES["teamHeading"],
    lambda: find(pyatspi.ROLE_HEADING, NAMES["teamHeading"], document()),
)
log("the page navigated: read the heading %r" % NAMES["teamHeading"])
log("PASS")
