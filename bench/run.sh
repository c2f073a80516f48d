#!/usr/bin/env bash
# Runs the benchmarks: the logic library's hot paths (Google Benchmark) and the
# demo app's start-up time and memory under Xvfb (PSS summed over the app's
# whole process tree, web processes included).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${HOLMVIK_BENCH_DIR:-build-bench}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHOLMVIK_BENCH=ON -DHOLMVIK_TESTS=OFF -DHOLMVIK_TEST_PROBE=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target bench_maccore bench_http_session holmvik-demo holmvik-service

echo "== logic library"
"$BUILD/bench/bench_maccore" --benchmark_min_time=0.2

echo "== company lookups over loopback TLS (CPU of the client thread)"
"$BUILD/bench/bench_http_session" --benchmark_min_time=1

echo "== app start-up and memory (Xvfb, start screen)"
TMP="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$TMP" 2>/dev/null || true' EXIT
export HOME="$TMP" XDG_CONFIG_HOME="$TMP/config" XDG_DATA_HOME="$TMP/data" \
  XDG_CACHE_HOME="$TMP/cache" XDG_STATE_HOME="$TMP/state" GTK_A11Y=none
Xvfb :98 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
sleep 1
export DISPLAY=:98
descendants() {  # a process and all its descendants, web and network processes included
  local pid=$1 child
  echo "$pid"
  for child in $(pgrep -P "$pid" 2>/dev/null); do descendants "$child"; done
}
pss_tree() {  # PSS in kB summed over the tree
  local total=0 pid
  for pid in $(descendants "$1"); do
    if [ -r "/proc/$pid/smaps_rollup" ]; then
      total=$((total + $(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")))
    fi
  done
  echo "$total"
}
for run in 1 2 3; do
  sock="$TMP/probe-$run"
  start=$(date +%s%N)
  HOLMVIK_TEST_PROBE="$sock" GSK_RENDERER=cairo dbus-run-session -- "$BUILD/src/GtkShell/holmvik-demo" >/dev/null 2>&1 &
  pid=$!
  until [ -S "$sock" ] && python3 - "$sock" <<'PY' 2>/dev/null; do sleep 0.02; done
import json, socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall(b'{"cmd":"state"}\n')
sys.exit(0 if json.loads(s.makefile().readline()).get("screen") == "start" else 1)
PY
  ready=$(date +%s%N)
  sleep 1
  echo "run $run: start screen after $(( (ready - start) / 1000000 )) ms; PSS $(( $(pss_tree "$pid") / 1024 )) MB"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
