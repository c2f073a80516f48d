#!/usr/bin/env bash
# Runs every fuzz target for long (default 10 minutes each) and prints a summary line per
# target: executions, corpus size and findings (crash, leak, timeout or out-of-memory inputs).
#   tests/fuzz/run-long.sh [build-dir] [seconds-per-target] [target...]
# The corpus grows in <build-dir>/fuzz-corpus/<target> and is kept between runs.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build_dir="${1:-$source_dir/build-fuzz}"
seconds="${2:-600}"
shift $(( $# > 2 ? 2 : $# ))

"$here/run.sh" "$build_dir" "$seconds" "$@"
status=$?

echo
printf '%-22s %14s %8s %9s\n' target executions corpus findings
for log in "$build_dir"/fuzz-artifacts/*.log; do
  target="$(basename "$log" .log)"
  if [[ $# -gt 0 && ! " $* " =~ " $target " ]]; then continue; fi
  runs="$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')"
  corpus="$(find "$build_dir/fuzz-corpus/$target" -type f | wc -l)"
  findings="$(find "$build_dir/fuzz-artifacts/$target" -type f | wc -l)"
  printf '%-22s %14s %8s %9s\n' "$target" "${runs:-?}" "$corpus" "$findings"
done
exit $status
