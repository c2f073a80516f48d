#!/usr/bin/env bash
# Runs the fault-mode stress tests at full size: 1,000 company lookups and
# 1,000 redeems against the local service answering with random faults, each
# answer checked, peak memory bounded. Takes a few minutes (every stall costs
# the one-second time-out).
#   scripts/stress.sh [count] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${HOLMVIK_BUILD_DIR:-build}"
if [[ -f "$BUILD/CMakeCache.txt" ]]; then
  cmake -S . -B "$BUILD" >/dev/null  # keeps the build's own settings
else
  # Only the integration tests are needed: no GTK.
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOLMVIK_WERROR=ON -DHOLMVIK_GTK=OFF >/dev/null
fi
cmake --build "$BUILD" -j2 --target integration_tests
export HOLMVIK_STRESS_COUNT="${1:-1000}"
if [[ $# -ge 2 ]]; then export HOLMVIK_STRESS_SEED="$2"; fi
# The two run side by side, each in a process of its own.
"$BUILD/tests/integration_tests" --gtest_filter='FaultStress.Lookups*' &
lookups=$!
"$BUILD/tests/integration_tests" --gtest_filter='FaultStress.Redeems*' &
redeems=$!
status=0
wait "$lookups" || status=1
wait "$redeems" || status=1
exit $status
