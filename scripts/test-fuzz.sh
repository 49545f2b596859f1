#!/usr/bin/env bash
# The fuzz stage: builds the libFuzzer targets with clang under ASan and
# UBSan, replays their corpus, then fuzzes the targets for a bounded time.
#   TAVROLIN_FUZZ_SECONDS   the stage's fuzzing time, shared evenly among the
#                           targets (default 150), so a new target costs no
#                           more time, only a share of it
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck source=lib.sh
source scripts/lib.sh
bash scripts/setup.sh build fuzz

# One target for each corpus folder, as fuzz/CMakeLists.txt builds them.
targets=()
for corpus in fuzz/corpus/*/; do
  targets+=("$(basename "$corpus")")
done
budget=${TAVROLIN_FUZZ_SECONDS:-150}
seconds=$((budget / ${#targets[@]}))
[ "$seconds" -ge 1 ] || seconds=1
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

for name in "${targets[@]}"; do
  record_check "fuzz $name for ${seconds} s" fuzz_target "$name" || status=1
done
exit "$status"
