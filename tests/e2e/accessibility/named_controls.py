#!/usr/bin/python3
"""Checks that every control of the app's showing windows has an accessible name, so
that a screen reader can tell it apart. Exits 1 with the unnamed controls and the
tree when one lacks a name."""
import sys

from atspi_tree import app, check_every_control_named, log, wait

sys.stderr = sys.stdout  # the test reads one stream
wait("app in the accessibility tree", app)
check_every_control_named()
log("PASS")
