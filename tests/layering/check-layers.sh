#!/usr/bin/env bash
# Fails when an include runs from a lower floor up to a higher one, or when a
# floor below the backend names GTK, GLib or WebKit.
set -euo pipefail
root="${1:-$(dirname "$0")/../..}"
cd "$root"
status=0
check() {  # folder, forbidden include pattern, why
  local hits
  hits=$(grep -rnE "^\s*#\s*include\s*[<\"]($2)" "$1" || true)
  if [ -n "$hits" ]; then
    echo "$3:"; echo "$hits"; status=1
  fi
}
toolkit='gtk/|gdk/|glib|gio/|webkit|jsc/|libsoup|gobject'
check src/MacCore "Platform/|HolmvikMac/|ShellCore/|$toolkit" "the logic library includes a higher floor or the toolkit"
check src/Platform "HolmvikMac/|ShellCore/|$toolkit" "the platform interface includes a higher floor or the toolkit"
check src/HolmvikMac "ShellCore/|$toolkit" "the application logic includes the backend's support or the toolkit"
# The backend's toolkit-free support sits below the backend: it may use the
# logic library and the interface, never the toolkit, the app logic or the backend.
check src/ShellCore "HolmvikMac/|$toolkit" "the backend's toolkit-free support includes the app logic or the toolkit"
check tests/unit/ShellCore "$toolkit" "the toolkit-free support's tests include the toolkit"
# The backend's own unit tests (tests/unit/GtkShell) are the one unit-test folder that may.
unit_floors=$(find tests/unit -mindepth 1 -maxdepth 1 ! -name GtkShell)
backend='(web|window|panels|desktop|support)/|Platform\.h"|TestProbe\.h|GtkShell/'
for floor in src/MacCore src/Platform src/HolmvikMac src/ShellCore tools tests/fake $unit_floors; do
  check "$floor" "$backend" "$floor includes the GTK backend"
done
# The backend's wings, in the program's order: the root (process entry, the object
# that makes every backend object, the probe) → window, panels → web, desktop →
# support. A wing includes only the wings below it, never one beside or above it.
wing() {  # wing, the wings it may not include
  [ -d "src/GtkShell/$1" ] || { echo "the backend has no wing $1"; status=1; return; }
  check "src/GtkShell/$1" "($2)/|Platform\.h\"|TestProbe" "the backend's $1 wing includes a wing beside or above it"
}
wing window 'panels'
wing panels 'window'
wing web 'window|panels|desktop'
wing desktop 'window|panels|web'
wing support 'window|panels|web|desktop'
if [ -n "$(find src/GtkShell -maxdepth 1 -name '*.h' ! -name Platform.h)" ]; then
  echo "the backend's root holds only the process entry and Platform; put the rest in a wing:"
  find src/GtkShell -maxdepth 1 -name '*.h' ! -name Platform.h; status=1
fi
# No toolkit or untyped pointer type in the interface's declarations.
if grep -rnE '\bvoid\s*\*|\bG[A-Z][a-z]+[A-Za-z]*\s*\*|\bWebKit[A-Z]' src/Platform/include; then
  echo "the platform interface exposes a native type"; status=1
fi
exit $status
