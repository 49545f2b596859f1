#!/usr/bin/env bash
# The Windows packages, each tried in a fresh Wine prefix that holds nothing
# else (no Qt, no MinGW runtime on its PATH):
# - the zip, unpacked into an empty folder: the program starts, converts and
#   copies;
# - the installer, run silently: the program starts from where its Start-menu
#   entry points, and the uninstaller, run silently, leaves nothing of it.
#   package_test.sh ZIP SETUP_EXE
# Needs an X display in DISPLAY.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=program_under_wine.sh
source "$here/program_under_wine.sh"

zip=$(realpath "$1")
setup=$(realpath "$2")
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (DISPLAY is empty)" >&2; exit 1; }

wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
objdump=x86_64-w64-mingw32-objdump

scratch=$(mktemp -d)
cleanup() {
  stop_program >/dev/null 2>&1 || true
  for prefix in "$scratch"/prefix-*; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

unset WINEPATH
export WINEDEBUG=-all
# No Mono or Gecko offers, and no menu entries written into the real home.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

fresh_prefix() {
  WINEPREFIX=$scratch/prefix-$1
  export WINEPREFIX
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1
  # Wine's own start-up programs must not still be running into the test.
  "$wineserver" -w
}

expected_files=(
  bin/tavrolin.exe
  bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll
  bin/platforms/qwindows.dll
  bin/styles/qwindowsvistastyle.dll
  bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll bin/libwinpthread-1.dll
)

# check_folder DIR: the program's files are there, stripped.
check_folder() {
  local file
  for file in "${expected_files[@]}"; do
    [ -f "$1/$file" ] || { fail "$file is missing from $(basename "$1")"; return 1; }
    if "$objdump" -h "$1/$file" | grep -q '\.debug_'; then
      fail "$file still carries debug sections"
      return 1
    fi
  done
}

echo "--- zip: $(basename "$zip")"
fresh_prefix zip
unpacked=$WINEPREFIX/drive_c/unpacked
mkdir "$unpacked"
unzip -q "$zip" -d "$unpacked"
# CPack puts everything in one top folder named after the package.
top=("$unpacked"/*)
[ ${#top[@]} -eq 1 ] && [ -d "${top[0]}" ] || fail "the zip has no single top folder"
check_folder "${top[0]}"
start_program "$wine" "${top[0]}/bin/tavrolin.exe"
convert_and_copy "Zip" "005A00690070"
stop_program
"$wineserver" -k
echo "PASS: the unpacked zip runs in a fresh prefix"

echo "--- installer: $(basename "$setup")"
fresh_prefix setup
timeout 300 "$wine" "$setup" /S
"$wineserver" -w
installed=$WINEPREFIX/drive_c/Program\ Files/Tavrolin
check_folder "$installed"
mapfile -t links < <(find "$WINEPREFIX/drive_c" -iname 'Tavrolin.lnk' -path '*Start Menu*')
[ ${#links[@]} -eq 1 ] || fail "expected one Start-menu entry, found ${#links[@]}"
# The shortcut stores its target as a Windows path.
target='C:\Program Files\Tavrolin\bin\tavrolin.exe'
grep -aqF "$target" "${links[0]}" || fail "the Start-menu entry does not point at $target"
echo "Start-menu entry: ${links[0]#"$WINEPREFIX/drive_c/"}"
# Started from the path the entry names (start.exe on the .lnk itself returns
# at once, leaving nothing to wait for).
start_program "$wine" "$target"
convert_and_copy "Setup" "00530065007400750070"
stop_program
"$wineserver" -w
grep -qi tavrolin "$WINEPREFIX/system.reg" || fail "the installer registered nothing"

timeout 300 "$wine" "$installed/Uninstall.exe" /S
# The uninstaller copies itself away and runs from there; wait for it.
"$wineserver" -w
left=$(find "$WINEPREFIX/drive_c" -iname '*tavrolin*' | sed "s|^$WINEPREFIX/drive_c/||")
[ -z "$left" ] || fail "left after uninstalling: $left"
if grep -il tavrolin "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg"; then
  fail "the registry still names the program after uninstalling"
fi
echo "PASS: the installer installs, the installed program runs, the uninstaller leaves nothing"
