#!/usr/bin/env bash
# Installs the desktop entry and icon of a Holmvik binary for the current user
# and makes it the handler of the sign-in callback URL scheme.
#
#   tools/install-desktop-entry.sh <path of holmvik or holmvik-demo> [demo]
#
# A demo binary (second argument "demo", or a file named holmvik-demo) gets its
# own entry, com.holmvik.Holmvik.Demo. The application id defaults to
# com.holmvik.Holmvik and the callback scheme to com.holmvik.desktop;
# HOLMVIK_APP_ID and HOLMVIK_CALLBACK_SCHEME override them for builds that use
# others.
set -euo pipefail

usage() { echo "usage: $0 <binary> [demo]" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 2 ] || usage
[ -x "$1" ] || { echo "$0: not an executable: $1" >&2; exit 1; }

BINARY="$(realpath "$1")"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SCHEME="${HOLMVIK_CALLBACK_SCHEME:-com.holmvik.desktop}"
case "$SCHEME" in
  [A-Za-z]*) ;;
  *) echo "$0: not a URL scheme: $SCHEME" >&2; exit 1 ;;
esac
if ! printf '%s' "$SCHEME" | grep -Eq '^[A-Za-z][A-Za-z0-9+.-]*$'; then
  echo "$0: not a URL scheme: $SCHEME" >&2
  exit 1
fi

DEMO=no
if [ "${2:-}" = demo ] || [ "$(basename "$BINARY")" = holmvik-demo ]; then DEMO=yes; fi
[ -z "${2:-}" ] || [ "$2" = demo ] || usage

APP_ID="${HOLMVIK_APP_ID:-com.holmvik.Holmvik}"
if ! printf '%s' "$APP_ID" | grep -Eq '^[A-Za-z_][A-Za-z0-9_-]*(\.[A-Za-z_][A-Za-z0-9_-]*)+$'; then
  echo "$0: not an application id: $APP_ID" >&2
  exit 1
fi
# The app shows this icon name in its windows and notifications.
ICON="$APP_ID"
NAME="Holmvik"
if [ "$DEMO" = yes ]; then
  APP_ID="$APP_ID.Demo"
  NAME="Holmvik Demo"
fi

DATA="${XDG_DATA_HOME:-$HOME/.local/share}"
CONFIG="${XDG_CONFIG_HOME:-$HOME/.config}"
APPS="$DATA/applications"
ICONS="$DATA/icons/hicolor/scalable/apps"
mkdir -p "$APPS" "$ICONS"

# Exec lines: a plain path stays bare, because Debian's generic xdg-open splits
# the line on blanks and keeps any quotes as part of the command. Only a path
# with reserved characters is quoted: in double quotes with " ` $ \ escaped
# for the desktop entry (whose value escapes each backslash once more), in
# single quotes for the D-Bus service file, which dbus-daemon splits like a
# shell. Generic xdg-open cannot start a path with blanks either way.
# GIO checks the program before it expands %%, and no launcher takes a line
# break, so paths with either are refused.
entry_exec() {
  local p="$1"
  case "$p" in
    *[[:space:]\"\'\\\>\<\~\|\&\;\$\*\?\#\(\)\`]*)
      p="$(printf '%s' "$p" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')"
      printf '"%s"' "$p" ;;
    *) printf '%s' "$p" ;;
  esac
}
service_exec() {
  case "$1" in
    *[[:space:]\"\'\\\>\<\~\|\&\;\$\*\?\#\(\)\`]*)
      printf "'%s'" "$(printf '%s' "$1" | sed -e "s/'/'\\\\''/g")" ;;
    *) printf '%s' "$1" ;;
  esac
}
case "$BINARY" in
  *%* | *$'\n'* | *$'\r'*)
    echo "$0: no launcher can start this path; move the binary: $BINARY" >&2
    exit 1 ;;
  *[[:space:]]*) echo "$0: warning: generic xdg-open cannot start a path with blanks: $BINARY" >&2 ;;
esac
EXEC="$(entry_exec "$BINARY")"
SERVICE_EXEC="$(service_exec "$BINARY")"
# sed replacement texts need their own escaping of \ & and the delimiter.
sed_escape() { printf '%s' "$1" | sed -e 's/[\\&|]/\\&/g'; }

ENTRY="$APPS/$APP_ID.desktop"
tmp="$(mktemp "$APPS/.$APP_ID.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
sed -e "s|@NAME@|$(sed_escape "$NAME")|" \
    -e "s|@EXEC@|$(sed_escape "$EXEC")|" \
    -e "s|@ICON@|$(sed_escape "$ICON")|" \
    -e "s|@APP_ID@|$(sed_escape "$APP_ID")|" \
    -e "s|@SCHEME@|$(sed_escape "$SCHEME")|" \
    "$ROOT/resources/app.desktop.in" > "$tmp"
chmod 644 "$tmp"
mv -f "$tmp" "$ENTRY"

# D-Bus activation: launchers that support it (GIO, desktop shells) start the
# app through the session bus and hand it URLs over D-Bus, so a callback URL
# never shows on a command line.
SERVICES="$DATA/dbus-1/services"
mkdir -p "$SERVICES"
SERVICE="$SERVICES/$APP_ID.service"
tmp="$(mktemp "$SERVICES/.$APP_ID.XXXXXX")"
sed -e "s|@EXEC@|$(sed_escape "$SERVICE_EXEC")|" \
    -e "s|@APP_ID@|$(sed_escape "$APP_ID")|" \
    "$ROOT/resources/app.service.in" > "$tmp"
chmod 644 "$tmp"
mv -f "$tmp" "$SERVICE"
trap - EXIT
install -m 644 "$ROOT/resources/holmvik.svg" "$ICONS/$ICON.svg"

# The callback scheme opens this entry.
MIME="x-scheme-handler/$SCHEME"
# Debian 13's xdg-mime writes its list before it makes the folder (and still
# exits 0), which a new account may not have yet.
mkdir -p "$CONFIG"
if command -v xdg-mime >/dev/null 2>&1; then
  xdg-mime default "$APP_ID.desktop" "$MIME"
else
  LIST="$CONFIG/mimeapps.list"
  touch "$LIST"
  tmp="$(mktemp "$CONFIG/.mimeapps.XXXXXX")"
  awk -v mime="$MIME" -v entry="$APP_ID.desktop" '
    BEGIN { done = 0; section = "" }
    /^\[.*\]$/ {
      if (section == "[Default Applications]" && !done) { print mime "=" entry; done = 1 }
      section = $0; print; next
    }
    section == "[Default Applications]" && index($0, mime "=") == 1 { if (!done) { print mime "=" entry; done = 1 } next }
    { print }
    END {
      if (!done) {
        if (section != "[Default Applications]") print "[Default Applications]"
        print mime "=" entry
      }
    }' "$LIST" > "$tmp"
  mv -f "$tmp" "$LIST"
fi

if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q "$APPS" || true
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$DATA/icons/hicolor/index.theme" ]; then
  gtk-update-icon-cache -q -t -f "$DATA/icons/hicolor" || true
fi

echo "Installed $ENTRY (handles $SCHEME:// URLs) and $SERVICE"
