#!/usr/bin/env bash
# The Windows leg: cross-builds the core, its tests and the Windows start-up
# pieces with MinGW-w64 (preset mingw) and runs the tests under Wine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck source=lib.sh
source scripts/lib.sh

# Debian installs the launcher outside the PATH.
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

status=0
cmake --preset mingw >/dev/null
record_check "MinGW-w64 cross build" \
  cmake --build --preset mingw -j "$(nproc)" || status=1

# The same throwaway prefix the toolchain file gives ctest.
export WINEPREFIX="$PWD/build/mingw/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The first start of a prefix (wineboot) is slow: done once here, bounded,
# rather than inside the first test's time.
record_check "wine prefix ready" timeout 300 "$wine" wineboot --init || status=1

if [ "$status" -eq 0 ]; then
  run_ctest --preset mingw -j "$(nproc)" || status=1
fi

# Ends this prefix's wineserver and the Wine services it started.
"$wineserver" -k 2>/dev/null || true
exit "$status"
