#!/usr/bin/env bash
# Builds the Debian package as a release would (no demo, no tests, no test probe),
# checks what it installs and what apt would bring with it onto other desktops,
# installs it with apt, starts the installed app under
# Xvfb on a private session bus, hands it a sign-in callback URL with xdg-open,
# and removes the package again. Needs root (or sudo) for apt.
#
#   scripts/package-check.sh [build dir, default build-package]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
APP_ID="com.holmvik.Holmvik"
SCHEME="com.holmvik.desktop"
fail() { echo "package-check: $*" >&2; exit 1; }

# --- Part two: runs inside `dbus-run-session` with a private session bus. ----------
if [ "${1:-}" = "--inside-session" ]; then
  WORK="$2"
  export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share" \
    XDG_CACHE_HOME="$WORK/home/.cache" XDG_STATE_HOME="$WORK/home/.local/state"
  export GSETTINGS_BACKEND=memory GSK_RENDERER=cairo GTK_A11Y=none NO_AT_BRIDGE=1
  unset XDG_CURRENT_DESKTOP
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"

  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  MONITOR_PID=""
  APP_PID=""
  cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$MONITOR_PID" ] && kill "$MONITOR_PID" 2>/dev/null || true
    kill "$XVFB_PID" 2>/dev/null || true
  }
  trap cleanup EXIT
  for _ in $(seq 1 150); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  [ -s "$WORK/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -1 "$WORK/display")"
  # What a desktop session does at login: programs the bus starts get the session's
  # display and folders.
  dbus-update-activation-environment DISPLAY HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME \
    XDG_STATE_HOME GSETTINGS_BACKEND GSK_RENDERER GTK_A11Y NO_AT_BRIDGE

  # The installed entry is what the desktop knows the app by.
  handler="$(xdg-mime query default "x-scheme-handler/$SCHEME")"
  [ "$handler" = "$APP_ID.desktop" ] || fail "the callback scheme opens '$handler', not $APP_ID.desktop"
  echo "callback scheme handler: $handler"

  # Start it the way a desktop does for a D-Bus activatable app: the bus starts the
  # installed service file's command.
  gapplication launch "$APP_ID" >"$WORK/launch.log" 2>&1 || { cat "$WORK/launch.log"; fail "gapplication launch failed"; }
  pid_of_app() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "$APP_ID" 2>/dev/null |
      sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'
  }
  for _ in $(seq 1 300); do APP_PID="$(pid_of_app)"; [ -n "$APP_PID" ] && break; sleep 0.1; done
  [ -n "$APP_PID" ] || fail "the app did not take its bus name"
  [ "$(readlink "/proc/$APP_PID/exe")" = /usr/bin/holmvik ] || fail "the bus name belongs to $(readlink "/proc/$APP_PID/exe")"
  echo "started by D-Bus activation: pid $APP_PID"

  # The start screen: a visible window of the app's class, showing more than a blank.
  window=""
  for _ in $(seq 1 600); do
    window="$(xdotool search --onlyvisible --class "^$APP_ID\$" 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no visible window of class $APP_ID"
  echo "window $window: \"$(xdotool getwindowname "$window")\""
  sleep 2
  import -display "$DISPLAY" -window root "$WORK/start-screen.png"
  colours="$(convert "$WORK/start-screen.png" -format '%k' info:)"
  echo "start screen screenshot: $WORK/start-screen.png ($colours colours)"
  [ "$colours" -gt 16 ] || fail "the start screen looks blank"

  # A callback URL through xdg-open: it runs the entry's command, which hands the URL
  # to the running instance over the bus (GApplication's Open) and ends.
  dbus-monitor --session "type='method_call',destination='$APP_ID'" >"$WORK/bus.log" 2>&1 &
  MONITOR_PID=$!
  sleep 0.5
  URL="$SCHEME://auth-done?state=package-check"
  xdg-open "$URL"
  for _ in $(seq 1 100); do grep -q "$URL" "$WORK/bus.log" && break; sleep 0.1; done
  grep -q "member=Open" "$WORK/bus.log" || { cat "$WORK/bus.log"; fail "no Open call reached the app"; }
  grep -q "$URL" "$WORK/bus.log" || { cat "$WORK/bus.log"; fail "the callback URL did not reach the app"; }
  echo "xdg-open handed the callback URL to the running app"
  # A plain second launch reopens the running instance and does not stay.
  timeout 20 /usr/bin/holmvik || fail "a second launch did not hand over to the running app"
  [ "$(pid_of_app)" = "$APP_PID" ] || fail "the app's bus name moved"
  kill -0 "$APP_PID" || fail "the app ended"
  [ "$(xdotool search --onlyvisible --class "^$APP_ID\$" | wc -l)" -eq 1 ] || fail "more than one window"

  # The desktop finds the installed app by its id, as it is.
  gtk4-launch "$APP_ID" >"$WORK/gtk-launch.log" 2>&1 || { cat "$WORK/gtk-launch.log"; fail "gtk4-launch $APP_ID failed"; }
  sleep 1
  [ "$(xdotool search --onlyvisible --class "^$APP_ID\$" | wc -l)" -eq 1 ] || fail "gtk4-launch opened a second window"
  echo "gtk4-launch $APP_ID: the running instance answered"

  # The menu's Quit, through the app's exported actions: the process started by
  # the bus ends within a second. Ended means exited: the bus's activation helper,
  # its parent, collects the exit status when it gets to it, and until then the
  # process is a zombie that `kill -0` still finds.
  exited() { ! state="$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" || [ "$state" = Z ]; }
  quit_start=$(date +%s%N)
  gapplication action "$APP_ID" quit
  for _ in $(seq 1 1000); do exited "$APP_PID" && break; sleep 0.01; done
  exited "$APP_PID" || fail "the app did not quit"
  quit_ms=$(( ($(date +%s%N) - quit_start) / 1000000 ))
  for _ in $(seq 1 1000); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.01; done
  reaped_ms=$(( ($(date +%s%N) - quit_start) / 1000000 ))
  APP_PID=""
  echo "quit through app.quit: the process exited after $quit_ms ms (collected by its parent after $reaped_ms ms)"
  [ "$quit_ms" -le 1000 ] || fail "the process took $quit_ms ms to exit after Quit"
  exit 0
fi

# --- Part one: build, inspect, install, run, remove. ---------------------------------
BUILD="${1:-build-package}"
scripts/install-deps.sh
# -O2: GCC 12 reports false warnings at -O3.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DHOLMVIK_WERROR=ON -DHOLMVIK_DEMO=OFF -DHOLMVIK_TESTS=OFF -DHOLMVIK_TEST_PROBE=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
rm -f "$BUILD"/holmvik_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
DEB="$(ls "$ROOT/$BUILD"/holmvik_*.deb)"
echo "== $DEB"
dpkg-deb --field "$DEB" Package Version Depends
dpkg -c "$DEB"

# What a release must not carry.
# (grep reads all its input here: an early exit would fail the pipeline under pipefail.)
if dpkg -c "$DEB" | grep -E 'holmvik-demo|holmvik-service' >/dev/null; then fail "the package carries the demo"; fi
extract="$(mktemp -d)"
trap 'rm -rf "$extract"' EXIT
dpkg-deb -x "$DEB" "$extract"
if strings "$extract/usr/bin/holmvik" | grep HOLMVIK_TEST_PROBE >/dev/null; then fail "the binary carries the test probe"; fi
dpkg-deb --field "$DEB" Depends | grep 'libwebkitgtk-6.0' >/dev/null || fail "dpkg-shlibdeps found no WebKitGTK dependency"

echo "== lintian"
# Errors fail the check; warnings and notes are shown.
lintian --fail-on error --display-info "$DEB" || fail "lintian reports errors"

echo "== what it brings onto other desktops"
scripts/desktop-pull-check.sh "$DEB" || fail "the package pulls a desktop onto another"

echo "== install"
apt_get() {
  for _ in $(seq 1 60); do
    if $SUDO env DEBIAN_FRONTEND=noninteractive apt-get "$@"; then return 0; fi
    # Another install may hold the dpkg lock.
    sleep 5
  done
  return 1
}
# A fresh install, also where an earlier run left one behind.
if dpkg-query -W -f='${Status}' holmvik 2>/dev/null | grep "install ok installed" >/dev/null; then
  apt_get remove -y holmvik
fi
apt_get install -y --no-install-recommends "$DEB"
# From here on a failure still takes the package off the machine.
trap 'rm -rf "$extract"; apt_get remove -y holmvik >/dev/null 2>&1 || true' EXIT
[ -x /usr/bin/holmvik ] || fail "/usr/bin/holmvik missing after install"
scripts/validate-desktop-entry.sh "/usr/share/applications/$APP_ID.desktop"
appstreamcli validate --no-net --pedantic "/usr/share/metainfo/$APP_ID.metainfo.xml"
for size in 16 24 32 48 64 128 256 512; do
  [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png" ] || fail "no ${size}x${size} icon"
done
echo "desktop entry and metainfo valid; icons in place"

echo "== run the installed app"
WORK="$(mktemp -d)"
status=0
dbus-run-session -- "$0" --inside-session "$WORK" || status=$?
mkdir -p "$ROOT/$BUILD/package-check"
cp -f "$WORK"/*.png "$WORK"/*.log "$ROOT/$BUILD/package-check/" 2>/dev/null || true
rm -rf "$WORK"

echo "== remove"
apt_get remove -y holmvik
if dpkg-query -W -f='${Status}' holmvik 2>/dev/null | grep -q "install ok installed"; then fail "still installed"; fi
for f in /usr/bin/holmvik "/usr/share/applications/$APP_ID.desktop" "/usr/share/metainfo/$APP_ID.metainfo.xml" \
  "/usr/share/dbus-1/services/$APP_ID.service"; do
  [ ! -e "$f" ] || fail "$f left behind"
done
trap 'rm -rf "$extract"' EXIT
echo "removed"
[ "$status" -eq 0 ] || fail "the installed app failed its run (logs in $BUILD/package-check)"
echo "package-check: passed"
