#!/usr/bin/env bash
# The user installer on an account that has never logged in to a desktop (no
# ~/.config yet) where another application also handles the callback scheme:
# afterwards GIO, as a GNOME desktop does, must take the installed entry as the
# scheme's default, and the entry must be valid.
#
#   desktop-entry-in-a-new-home.sh <source dir>
set -euo pipefail
SRC="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
HOME_DIR="$WORK/home"
APPS="$HOME_DIR/.local/share/applications"
SCHEME=com.holmvik.desktop
ENTRY=com.holmvik.Holmvik.Demo.desktop

mkdir -p "$APPS" "$WORK/bin"
printf '#!/bin/sh\nexit 0\n' >"$WORK/bin/holmvik-demo"
chmod +x "$WORK/bin/holmvik-demo"
# Sorted before ours, so that GIO would fall back to it without a default.
cat >"$APPS/aaa-other-handler.desktop" <<OTHER
[Desktop Entry]
Type=Application
Name=Other
Exec=/bin/true %u
NoDisplay=true
MimeType=x-scheme-handler/$SCHEME;
OTHER

in_home() { env -i PATH="$PATH" HOME="$HOME_DIR" "$@"; }
in_home bash "$SRC/tools/install-desktop-entry.sh" "$WORK/bin/holmvik-demo" demo || fail "the installer failed"
[ -f "$APPS/$ENTRY" ] || fail "no desktop entry at $APPS/$ENTRY"
"$SRC/scripts/validate-desktop-entry.sh" "$APPS/$ENTRY" || fail "the entry does not validate"

default="$(in_home gio mime "x-scheme-handler/$SCHEME" | sed -n 's/^Default application for .*: //p')"
[ "$default" = "$ENTRY" ] || fail "GIO opens $SCHEME:// URLs with '$default', not $ENTRY"
echo "PASS: GIO opens $SCHEME:// URLs with $default"
