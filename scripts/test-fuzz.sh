#!/usr/bin/env bash
# The fuzz stage: builds the libFuzzer targets with clang under ASan and
# UBSan, replays their corpus, then fuzzes each target for a bounded time.
#   TAVROLIN_FUZZ_SECONDS   time per target (default 60)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck source=lib.sh
source scripts/lib.sh
bash scripts/setup.sh build fuzz

seconds=${TAVROLIN_FUZZ_SECONDS:-60}
jobs=$(nproc)
status=0

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
run_ctest --preset fuzz || status=1

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"

# fuzz_target NAME: fuzzes NAME_fuzzer from its corpus; new inputs go to a
# scratch folder, never into the tree. Prints executions and coverage.
fuzz_target() {
  local name=$1 scratch log rc=0
  scratch=$(mktemp -d)
  log=$(mktemp)
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build/fuzz/fuzz/${name}_fuzzer" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/${name}-" \
    "$scratch" "fuzz/corpus/$name" >"$log" 2>&1 || rc=$?
  local done_line execs
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
  execs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  echo "$name: ${execs:-?} executions in ${seconds} s; ${done_line:-no DONE line}"
  if [ "$rc" -ne 0 ]; then
    echo "$name: fuzzer failed (exit $rc); crash inputs in $artifacts" >&2
    tail -n 60 "$log" >&2
  fi
  rm -rf "$scratch" "$log"
  return "$rc"
}

for name in decode decode_as roundtrip; do
  record_check "fuzz $name for ${seconds} s" fuzz_target "$name" || status=1
done
exit "$status"
