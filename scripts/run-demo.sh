#!/usr/bin/env bash
# Builds everything and starts the demo app against the bundled local service.
# With no display it runs the app under Xvfb and writes a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

scripts/install-deps.sh
BUILD="${HOLMVIK_BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)" --target holmvik-demo holmvik-service

PORT="${HOLMVIK_DEMO_PORT:-8443}"
STATE="${XDG_STATE_HOME:-$HOME/.local/state}/holmvik-demo-service"
mkdir -p "$STATE"

cleanup() {
  [ -n "${SERVICE_PID:-}" ] && kill "$SERVICE_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

# The local service: lookup, sign-in and the demo workspace.
"$BUILD/tools/holmvik-service/holmvik-service" --demo --port "$PORT" --state-dir "$STATE" \
  >"$STATE/service.log" 2>&1 &
SERVICE_PID=$!
for _ in $(seq 1 100); do
  grep -q '^ready' "$STATE/service.log" 2>/dev/null && break
  kill -0 "$SERVICE_PID" 2>/dev/null || { cat "$STATE/service.log"; exit 1; }
  sleep 0.1
done
export HOLMVIK_DEMO_PORT="$PORT"
export HOLMVIK_DEMO_CA="$STATE/ca.pem"
echo "Local service: https://holmvik.localhost:$PORT (demo addresses: ada@acme.example, bo@globex.example)"

# The desktop entry registers the callback URL scheme and the icon.
tools/install-desktop-entry.sh "$ROOT/$BUILD/src/GtkShell/holmvik-demo" demo >/dev/null || true

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the app under Xvfb and writing a screenshot."
  SHOT="$ROOT/$BUILD/demo-screenshot.png"
  Xvfb :97 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  sleep 1
  export DISPLAY=:97
  dbus-run-session -- env GTK_A11Y=none "$BUILD/src/GtkShell/holmvik-demo" &
  APP_PID=$!
  sleep 6
  import -display :97 -window root "$SHOT"
  kill "$APP_PID" 2>/dev/null || true
  echo "Screenshot of the start screen: $SHOT"
  exit 0
fi

"$BUILD/src/GtkShell/holmvik-demo"
