#!/usr/bin/env bash
# Builds everything and starts the demo app against the bundled local service.
# With no display it runs the app under Xvfb and writes a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

scripts/install-deps.sh
BUILD="${HOLMVIK_BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOLMVIK_WERROR=ON -DHOLMVIK_TEST_PROBE=ON
cmake --build "$BUILD" -j"$(nproc)" --target holmvik-demo holmvik-service

PORT="${HOLMVIK_DEMO_PORT:-8443}"
STATE="${XDG_STATE_HOME:-$HOME/.local/state}/holmvik-demo-service"
# Private to the user: the service keeps its CA key here across restarts.
mkdir -p -m 700 "$STATE"
chmod 700 "$STATE"

# Everything started here stops with the script, the app before its bus.
cleanup() {
  for pid in "${APP_PID:-}" "${BUS_PID:-}" "${SERVICE_PID:-}" "${XVFB_PID:-}"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

# The local service: lookup, sign-in and the demo workspace. Without --state-dir
# it keeps its CA and port in the folder where the demo app looks for them, so
# the app finds the service however it is started (menu, browser callback).
"$BUILD/tools/holmvik-service/holmvik-service" --demo --port "$PORT" \
  >"$STATE/service.log" 2>&1 &
SERVICE_PID=$!
for _ in $(seq 1 100); do
  grep -q '^ready' "$STATE/service.log" 2>/dev/null && break
  kill -0 "$SERVICE_PID" 2>/dev/null || { cat "$STATE/service.log"; exit 1; }
  sleep 0.1
done
echo "Local service: https://holmvik.localhost:$PORT (demo addresses: ada@acme.example, bo@globex.example)"

# The desktop entry registers the callback URL scheme and the icon.
tools/install-desktop-entry.sh "$ROOT/$BUILD/src/GtkShell/holmvik-demo" demo >/dev/null || true

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the app under Xvfb and writing a screenshot instead."
  SHOT="$ROOT/$BUILD/demo-screenshot.png"
  Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp >"$STATE/xvfb.display" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 1 100); do [ -s "$STATE/xvfb.display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$STATE/xvfb.display")"
  # A private session bus of our own, so that its daemon can be stopped by its
  # pid (dbus-run-session leaves it running when it is killed itself).
  BUS_INFO="$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)"
  BUS_PID="$(printf '%s\n' "$BUS_INFO" | sed -n 2p)"
  export DBUS_SESSION_BUS_ADDRESS="$(printf '%s\n' "$BUS_INFO" | sed -n 1p)"
  GSK_RENDERER=cairo GTK_A11Y=none "$BUILD/src/GtkShell/holmvik-demo" >"$STATE/app.log" 2>&1 &
  APP_PID=$!
  for _ in $(seq 1 300); do
    xdotool search --name '^Holmvik$' >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 2
  import -display "$DISPLAY" -window root "$SHOT"
  echo "Screenshot of the start screen: $SHOT"
  exit 0
fi

"$BUILD/src/GtkShell/holmvik-demo"
