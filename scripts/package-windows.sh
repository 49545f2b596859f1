#!/usr/bin/env bash
# The Windows packages, built on Linux: Qt for MinGW (scripts/build-qt-windows.sh,
# once, then from its cache), the program cross-built against it, and with
# CPack a portable zip and an NSIS installer, both holding the program with
# the Qt DLLs, Qt's windows platform plugin and windowsvista style and the
# MinGW runtime, stripped:
#   dist/tavrolin-<version>-win64.zip
#   dist/tavrolin-<version>-win64-setup.exe
# TAVROLIN_WINDOWS_BUILD_DIR names a build folder of the mingw-qt preset to
# package instead of building one without tests (the test stage passes its own).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck source=lib.sh
source scripts/lib.sh
bash scripts/setup.sh build windows

TAVROLIN_QT_WINDOWS_DIR=$(bash scripts/build-qt-windows.sh | tail -n 1)
export TAVROLIN_QT_WINDOWS_DIR

build=${TAVROLIN_WINDOWS_BUILD_DIR:-build/windows-package}
if [ -z "${TAVROLIN_WINDOWS_BUILD_DIR:-}" ]; then
  cmake --preset mingw-qt -B "$build" -DTAVROLIN_BUILD_TESTS=OFF >/dev/null
fi
nice -n 10 cmake --build "$build" -j "$(nproc)"

rm -rf "$build/packages"
(cd "$build" && cpack -G "ZIP;NSIS" -B packages >/dev/null)
mkdir -p dist
version=$(project_version "$build")
for file in "tavrolin-$version-win64.zip" "tavrolin-$version-win64-setup.exe"; do
  cp "$build/packages/$file" dist/
  echo "dist/$file ($(du -h "dist/$file" | cut -f1))"
done
