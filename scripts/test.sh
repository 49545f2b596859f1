#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; each stage installs
# the package groups it needs.
#   scripts/test.sh            all stages
#   scripts/test.sh native     only the named stages (native asan windows
#                              package fuzz)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(native asan windows package fuzz)

TAVROLIN_TALLY=$(mktemp)
export TAVROLIN_TALLY
trap 'rm -f "$TAVROLIN_TALLY"' EXIT
# shellcheck source=lib.sh
source scripts/lib.sh

jobs=$(nproc)
status=0
timings=()
total_start=$SECONDS
for stage in "${stages[@]}"; do
  echo "=== stage: $stage"
  stage_start=$SECONDS
  case "$stage" in
    native | asan)
      bash scripts/setup.sh build test
      preset=$([ "$stage" = native ] && echo release || echo asan)
      cmake --preset "$preset" >/dev/null
      cmake --build --preset "$preset" -j "$jobs"
      run_ctest --preset "$preset" -j "$jobs" || status=1
      if [ "$stage" = native ]; then
        run_ctest --preset release-scalar -j "$jobs" || status=1
      fi
      ;;
    *)
      script="scripts/test-$stage.sh"
      if [ -f "$script" ]; then
        bash "$script" || status=1
      else
        echo "unknown stage: $stage" >&2
        status=1
      fi
      ;;
  esac
  timings+=("$(printf '%-8s %5d s' "$stage" $((SECONDS - stage_start)))")
done

echo "=== time per stage"
printf '%s\n' "${timings[@]}"
printf '%-8s %5d s\n' total $((SECONDS - total_start))

read -r passed failed < <(awk '{p += $1; f += $2} END {print p + 0, f + 0}' "$TAVROLIN_TALLY")
echo "tavrolin: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit "$status"
