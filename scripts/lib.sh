# Shared by the test stages: runs ctest and keeps a tally of its results.
# shellcheck shell=bash
tally=${TAVROLIN_TALLY:-/dev/null}

# run_ctest ARGS...: runs ctest, adds its passed/failed counts to the tally.
run_ctest() {
  local log rc=0
  log=$(mktemp)
  ctest "$@" 2>&1 | tee "$log" || rc=$?
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$line" ]; then
    local failed total
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    echo "$((total - failed)) $failed" >>"$tally"
  else
    echo "0 1" >>"$tally"
  fi
  rm -f "$log"
  return "$rc"
}

# record_check NAME COMMAND...: a single check outside ctest.
record_check() {
  local name=$1
  shift
  if "$@"; then
    echo "1 0" >>"$tally"
    echo "PASS: $name"
  else
    echo "0 1" >>"$tally"
    echo "FAIL: $name"
    return 1
  fi
}
