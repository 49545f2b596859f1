# Shared by the test stages: runs ctest and keeps a tally of its results.
# shellcheck shell=bash
tally=${TAVROLIN_TALLY:-/dev/null}

# run_ctest ARGS...: runs ctest, adds its passed/failed counts to the tally.
# The counts come from ctest's JUnit report, which lists each test once
# however often --repeat ran it. They are ctest's own: a disabled test does
# not count, a skipped one passes, one that could not run (its program
# missing, say) fails although the report marks it skipped.
run_ctest() {
  local junit rc=0 counts total failed
  junit=$(mktemp)
  ctest "$@" --output-junit "$junit" || rc=$?
  counts=$(awk '
    /<testcase[[:space:]]/ && !/status="disabled"/ { total++ }
    /<(failure|error)[[:space:]\/>]/ { failed++ }
    /<skipped[[:space:]]/ && !/<skipped message="SKIP_/ { failed++ }
    END { print total + 0, failed + 0 }' "$junit")
  rm -f "$junit"
  read -r total failed <<<"$counts"
  # ctest failed, or ran nothing, with no failed test to show for it (no
  # tests, no report, a bad preset): one failure of its own.
  if [ "$failed" -eq 0 ] && { [ "$rc" -ne 0 ] || [ "$total" -eq 0 ]; }; then
    echo "ctest $*: exit $rc, $total tests, none of them failed" >&2
    echo "$total 1" >>"$tally"
    return 1
  fi
  echo "$((total - failed)) $failed" >>"$tally"
  [ "$failed" -eq 0 ] || return 1
  return "$rc"
}

# project_version BUILD_DIR: the program's version, as configured there.
project_version() {
  local version=
  [ -f "$1/version.txt" ] && version=$(<"$1/version.txt")
  if [ -z "$version" ]; then
    echo "no version in $1/version.txt: configure $1 first" >&2
    return 1
  fi
  echo "$version"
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
