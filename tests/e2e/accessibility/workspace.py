#!/usr/bin/python3
"""Operates the signed-in workspace only through the accessibility tree, as a screen
reader user would: the page's document is found inside the app's window, its
"Notify" button and its "Team" link by role and name, and each is activated.

    workspace.py '<json: expected names>'

Keys: step ("notify" activates the button, "team" the link and waits for the team
page's heading, "parts" only reads the window's own parts), notify (the button's
name), team (the link's name), teamHeading (a heading the team page shows), parts (a
list of [role, name] of the app's own window parts a screen reader must find showing,
in the user's language; a null name takes any name; "a|b" takes either role). The test runs one step at a
time, and checks what the button did in between. Every step also checks the parts
and that every control of the app's own windows has a name. Prints one line per
step; exits 1 on the first step that fails, with what the tree held.
"""
import json
import sys

import pyatspi

from atspi_tree import WEB_ROLES, activate, app, check_every_control_named, children, find, log, showing, wait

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


def part(roles, name):
    """A showing node of the app's own (not the page's) of one of those roles and that name."""
    queue = [app()]
    while queue:
        node = queue.pop(0)
        if node is None or node.getRole() in WEB_ROLES:
            continue
        if node.getRole() in roles and (name is None or node.name == name) and showing(node):
            return node
        queue.extend(children(node))
    return None


page = wait("the workspace's document", document)
log("found the workspace's document %r" % page.name)
for role_name, name in NAMES.get("parts", []):
    # By the role's constant: toolkits spell some role names differently ("push button").
    roles = [getattr(pyatspi, "ROLE_" + r.upper().replace(" ", "_")) for r in role_name.split("|")]
    wait("%s named %r among the window's parts" % (role_name, name), lambda: part(roles, name))
    log("found the window's %s %r" % (role_name, name))
check_every_control_named()
if NAMES["step"] == "parts":
    log("PASS")
    sys.exit(0)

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
