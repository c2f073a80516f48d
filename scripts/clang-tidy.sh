#!/usr/bin/env bash
# clang-tidy with the tree's .clang-tidy over the project's own sources (src,
# tests, tools, bench), every warning an error, a file per core at a time. Reads the
# compile commands of a build folder that has been built, so that generated
# sources exist: scripts/clang-tidy.sh [build folder, default build]; HOLMVIK_JOBS
# caps the parallel runs (default: one per core).
# Held to Debian 12's clang-tidy 14; a newer one has checks of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "clang-tidy: no $build/compile_commands.json; configure and build first"; exit 1
fi
jobs="${HOLMVIK_JOBS:-$(nproc)}"
tidy="$(command -v clang-tidy-14 || command -v clang-tidy)"
# The project's own translation units; generated ones in the build folder are not ours.
python3 -c '
import json, sys
root = sys.argv[2] + "/"
for entry in json.load(open(sys.argv[1])):
    name = entry["file"]
    if name.startswith(root) and name[len(root):].split("/")[0] in ("src", "tests", "tools", "bench"):
        print(name)
' "$build/compile_commands.json" "$PWD" | sort -u >"$build/clang-tidy.files"
# The compile commands are GCC's: clang does not know some of its warning options.
if ! xargs -a "$build/clang-tidy.files" -P "$jobs" -n 1 "$tidy" -p "$build" --quiet \
  --warnings-as-errors='*' --extra-arg=-Wno-unknown-warning-option >"$build/clang-tidy.log" 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E 'warning:|error:' | sort -u
  echo "clang-tidy: the findings above (whole output in $build/clang-tidy.log)"
  exit 1
fi
echo "clang-tidy: no findings in $(wc -l <"$build/clang-tidy.files") files"
