#!/usr/bin/env bash
# Builds the fuzz targets with clang, ASan and UBSan, and runs each for a while.
#   tests/fuzz/run.sh [build-dir] [seconds-per-target] [target...]
# Fails when a target crashes, leaks or trips a sanitizer.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build_dir="${1:-$source_dir/build-fuzz}"
seconds="${2:-20}"
shift $(( $# > 2 ? 2 : $# ))
all_targets=(fuzz_callback_url fuzz_refusal_body fuzz_set_cookie fuzz_page_message
  fuzz_download_name fuzz_parse_entry fuzz_answer_cache fuzz_defaults_file fuzz_app_memory
  fuzz_window_frames fuzz_response_headers)
if [[ $# -gt 0 ]]; then targets=("$@"); else targets=("${all_targets[@]}"); fi

# Inputs up to 64 KiB for the readers of JSON, so that nesting far past the depth bound (and
# deep enough to exhaust a stack through recursion) is reachable; libFuzzer's default is 4 KiB.
max_len() {
  case "$1" in
    fuzz_page_message|fuzz_parse_entry|fuzz_refusal_body|fuzz_answer_cache|fuzz_defaults_file|\
    fuzz_app_memory|fuzz_window_frames) echo 65536 ;;
    *) echo 4096 ;;
  esac
}

cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHOLMVIK_FUZZ=ON -DHOLMVIK_SANITIZE=ON -DHOLMVIK_GTK=OFF -DHOLMVIK_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j2 --target "${targets[@]}"

# One target per core at a time: each is a single process.
run_target() {
  local target="$1"
  local corpus="$build_dir/fuzz-corpus/$target"
  local artifacts="$build_dir/fuzz-artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  local seeds=()
  if [[ -d "$here/seeds/$target" ]]; then seeds=("$here/seeds/$target"); fi
  if ! "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len="$(max_len "$target")" -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$corpus" "${seeds[@]}" \
      >"$build_dir/fuzz-artifacts/$target.log" 2>&1; then
    echo "FAILED: $target (see $build_dir/fuzz-artifacts/$target.log)"
    tail -n 40 "$build_dir/fuzz-artifacts/$target.log"
    return 1
  fi
  echo "== $target (${seconds}s): $(grep -E '^stat::number_of_executed_units' \
    "$build_dir/fuzz-artifacts/$target.log" || true)"
}

parallel="$(nproc)"
running=0
status=0
finish_one() {
  wait -n || status=1
  running=$((running - 1))
}
for target in "${targets[@]}"; do
  if (( running >= parallel )); then finish_one; fi
  run_target "$target" &
  running=$((running + 1))
done
while (( running > 0 )); do finish_one; done
exit $status
