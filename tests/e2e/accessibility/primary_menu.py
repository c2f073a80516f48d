#!/usr/bin/python3
"""Opens the header bar's primary menu through the accessibility tree, as a screen
reader user would, checks that it holds every menu entry as a named menu item, and
chooses the last one ("About Holmvik").

    primary_menu.py '<json: {"button": name, "entries": [names...]}>'
"""
import json
import sys

import pyatspi

from atspi_tree import activate, app, check_every_control_named, children, find, log, wait

sys.stderr = sys.stdout  # the test reads one stream
NAMES = json.loads(sys.argv[1])

wait("app in the accessibility tree", app)


def actionable(node):
    """The node, or the first node below it, that offers an action: GTK 4.8 puts the
    menu button's name on the outer widget and its action on the toggle inside."""
    queue = [node]
    while queue:
        current = queue.pop(0)
        if current is None:
            continue
        try:
            if current.queryAction().nActions > 0:
                return current
        except NotImplementedError:
            pass
        queue.extend(children(current))
    return None


def menu_button():
    for role in (pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_PUSH_BUTTON):
        node = find(role, NAMES["button"])
        if node is not None:
            return actionable(node)
    return None


button = wait("the primary menu button %r" % NAMES["button"], menu_button)
activate(button, "the primary menu button")
for entry in NAMES["entries"]:
    wait("menu item %r" % entry, lambda entry=entry: find(pyatspi.ROLE_MENU_ITEM, entry))
log("every entry is a menu item")
check_every_control_named()
last = find(pyatspi.ROLE_MENU_ITEM, NAMES["entries"][-1])
activate(last, NAMES["entries"][-1])
log("PASS")
