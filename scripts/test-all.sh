#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: unit,
# integration (local HTTPS services on loopback) and end-to-end (Xvfb, a real
# WebKitGTK, a private session D-Bus).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
BUILD="${HOLMVIK_BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOLMVIK_WERROR=ON -DHOLMVIK_TEST_PROBE=ON
cmake --build "$BUILD" -j"$(nproc)"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
