"""Where a notification server draws a button: finds the push button with the given
name in the server's accessibility tree (xfce4-notifyd's bubble), as a screen reader
would, and prints its middle in screen coordinates ("x y"). Exits 1 when none shows
within the time-out."""
import sys
import time

import pyatspi

SERVER, LABEL = sys.argv[1], sys.argv[2]
TIMEOUT = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
# How often the bubble is looked for until the deadline: the server draws it when it
# gets to it, which on a busy machine may take seconds.
POLL_SECONDS = 0.2


def find(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == LABEL:
            return node
        kids = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:  # noqa: BLE001 - a bubble that closes while it is read
        return None
    for kid in kids:
        found = find(kid, depth + 1)
        if found is not None:
            return found
    return None


deadline = time.monotonic() + TIMEOUT
while time.monotonic() < deadline:
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        server = desktop.getChildAtIndex(i)
        if server is None or SERVER not in (server.name or "").lower():
            continue
        button = find(server)
        if button is not None:
            box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if box.width > 0 and box.height > 0:
                print(box.x + box.width // 2, box.y + box.height // 2, flush=True)
                sys.exit(0)
    time.sleep(POLL_SECONDS)
print("no button named %r in %s" % (LABEL, SERVER), flush=True)
sys.exit(1)
