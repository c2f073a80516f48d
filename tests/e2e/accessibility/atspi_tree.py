"""Finding things in the app's accessibility tree, as a screen reader does: by role and
by name. Shared by the drivers in this folder."""
import re
import sys
import time

import pyatspi

TIMEOUT = 30.0
_last_error = [None]


def log(message):
    print(message, flush=True)


def fail(message):
    log("FAIL: " + message)
    sys.exit(1)


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and "holmvik" in (child.name or "").lower():
            return child
    return None


_marks_showing = [None]


def showing(node):
    # GTK 4.8 leaves hidden widgets out of the tree and marks the rest visible; newer
    # GTK keeps hidden ones in the tree, marked visible too, and marks what is on
    # screen showing.
    # Told apart by the toolkit's version: GTK 4.8 marks a top-level window showing
    # but none of its widgets.
    if _marks_showing[0] is None:
        root = app() or node
        try:
            version = tuple(int(p) for p in root.get_toolkit_version().split(".")[:2])
        except Exception:  # noqa: BLE001
            version = (0, 0)
        _marks_showing[0] = version >= (4, 10)
    states = node.getState()
    if _marks_showing[0]:
        return states.contains(pyatspi.STATE_SHOWING)
    return states.contains(pyatspi.STATE_SHOWING) or states.contains(pyatspi.STATE_VISIBLE)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def own(node):
    """Whether the node is the app's own rather than the page's: the web engine
    answers for the page from a process of its own, which does not answer while the
    page waits on one of the app's panels."""
    return node.get_process_id() == app().get_process_id()


def find(role, name, root=None):
    """The first showing node of that role and name under the app (or `root`)."""
    queue = [root or app()]
    while queue:
        node = queue.pop(0)
        if node is None:
            continue
        if node.getRole() == role and node.name == name and showing(node):
            return node
        queue.extend(children(node))
    return None


def describe(root=None):
    out = []

    def walk(node, depth):
        if node is None or depth > 40:
            return
        out.append(
            "  " * depth
            + "%s %r %r%s" % (node.getRoleName(), node.name, node.description, "" if showing(node) else " (hidden)")
        )
        for child in children(node):
            walk(child, depth + 1)

    walk(root or app(), 0)
    return "\n".join(out)


def wait(what, find_it, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while True:
        try:
            found = find_it()
        except Exception as e:  # the tree changes under our feet while the app works
            _last_error[0] = repr(e)
            found = None
        if found:
            return found
        if time.monotonic() > end:
            try:
                tree = describe()
            except Exception as e:  # noqa: BLE001
                tree = "(tree unreadable: %s)" % e
            fail("no %s (last error: %s); the tree holds:\n%s" % (what, _last_error[0], tree))
        time.sleep(0.2)


def activate(node, label):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if not names:
        fail(label + " offers no action")
    action.doAction(0)
    log("activated %s (%s)" % (label, names[0]))


# Controls a screen reader user operates; each needs a name to be told apart.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_LINK,
    pyatspi.ROLE_MENU_ITEM,
}
# The page's own content is the web site's to name, not the app's.
WEB_ROLES = {pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME, pyatspi.ROLE_EMBEDDED}


# GTK 4.8 gives a widget nobody named its type's name ("GtkEntry"): no name to a user.
TYPE_NAME = re.compile(r"^(Gtk|WebKit)[A-Z]\w*$")


def unnamed_controls(root):
    """Showing controls of the app's own widgets under `root` that have no name."""
    missing = []

    def walk(node, path):
        if node is None or len(path) > 40 or not own(node):
            return
        role = node.getRole()
        if role in WEB_ROLES:
            return
        here = path + [node.getRoleName()]
        name = (node.name or "").strip()
        if role in CONTROL_ROLES and showing(node) and (not name or TYPE_NAME.match(name)):
            missing.append(" > ".join(here))
        for child in children(node):
            walk(child, here)

    walk(root, [])
    return missing


def check_every_control_named():
    """Fails when a control of the app's showing windows has no name."""
    windows = [w for w in children(app()) if w is not None and showing(w)]
    missing = []
    for window in windows:
        missing += ["%r: %s" % (window.name, where) for where in unnamed_controls(window)]
    if missing:
        fail("controls without a name:\n  " + "\n  ".join(missing) + "\nthe tree holds:\n" + describe())
    log("every control of %s has a name" % ", ".join(repr(w.name) for w in windows))
