#!/usr/bin/env bash
# The Windows leg, all under Wine on a private Xvfb display:
# - Qt for MinGW (scripts/build-qt-windows.sh: built once, then cached);
# - the whole program, the core's tests, the Windows start-up pieces and the
#   window tests cross-built with MinGW-w64 (preset mingw-qt) and run with Qt's
#   real windows platform plugin, and the built tavrolin.exe driven with real
#   key and mouse events;
# - the zip and the installer (scripts/package-windows.sh), each tried in a
#   fresh Wine prefix.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck source=lib.sh
source scripts/lib.sh
bash scripts/setup.sh build test windows

# Debian installs the launcher outside the PATH.
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

# step NAME COMMAND...: a check of its own, with how long it took.
step() {
  local name=$1 start=$SECONDS rc=0
  shift
  record_check "$name" "$@" || rc=$?
  echo "    ($name: $((SECONDS - start)) s)"
  return "$rc"
}

qt_dir_file=$(mktemp)
xvfb_pid=
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$qt_dir_file"
}
trap cleanup EXIT

build_qt() { bash scripts/build-qt-windows.sh >"$qt_dir_file"; }
step "Qt for MinGW (built or cached)" build_qt || exit 1
TAVROLIN_QT_WINDOWS_DIR=$(tail -n 1 "$qt_dir_file")
export TAVROLIN_QT_WINDOWS_DIR

# A display of its own: Xvfb picks a free number and reports it.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" \
  >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$display_file")"
rm -f "$display_file"

status=0
cmake --preset mingw-qt >/dev/null
step "MinGW-w64 cross build with Qt" \
  nice -n 10 cmake --build --preset mingw-qt -j "$(nproc)" || status=1

# The same throwaway prefix the toolchain file gives ctest. Its first start
# (wineboot) is slow: done once here, bounded, on this display, so that Wine's
# clipboard bridge to X11 serves this display.
export WINEPREFIX="$PWD/build/mingw-qt/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
step "wine prefix ready" timeout 300 "$wine" wineboot --init || status=1
# No window manager runs on this display, and Wine's X11 driver waits up to
# two seconds for one to withdraw every managed window that is hidden or
# closed: about two seconds a test case. Unmanaged windows are placed, shown
# and focused by Wine itself, as on a Windows desktop.
step "wine windows unmanaged" "$wine" reg add 'HKCU\Software\Wine\X11 Driver' \
  /v Managed /t REG_SZ /d N /f || status=1

if [ "$status" -eq 0 ]; then
  start=$SECONDS
  # Now and then a program under Wine dies before its main, with no output
  # or with "recvmsg: Connection reset by peer" from Wine's server: a failed
  # test runs once more, so that only a failure that repeats counts.
  run_ctest --preset mingw-qt -j "$(nproc)" --repeat until-pass:2 || status=1
  echo "    (tests under Wine: $((SECONDS - start)) s)"
fi
"$wineserver" -k 2>/dev/null || true
unset WINEPREFIX

if [ "$status" -eq 0 ]; then
  step "Windows zip and installer" env TAVROLIN_WINDOWS_BUILD_DIR=build/mingw-qt \
    bash scripts/package-windows.sh || status=1
fi
if [ "$status" -eq 0 ]; then
  version=$(project_version build/mingw-qt)
  step "Windows zip and installer in fresh Wine prefixes" \
    bash tests/windows/package_test.sh "dist/tavrolin-$version-win64.zip" \
    "dist/tavrolin-$version-win64-setup.exe" || status=1
fi
exit "$status"
