#!/usr/bin/env bash
# The built tavrolin.exe under Wine, on the X display in DISPLAY, driven with
# real key events: its window appears with its title, typed text converts with
# Ctrl+Return, and Copy Text and Copy Hex put the text and the hex on the
# clipboard, where Ctrl+C in the "Copied" box leaves them. The Windows
# clipboard holds the line break as CR LF; Wine gives X11 programs an LF.
#   end_to_end_test.sh PROGRAM.exe WINE_COMMAND...
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=program_under_wine.sh
source "$here/program_under_wine.sh"

program=$1
shift
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (DISPLAY is empty)" >&2; exit 1; }
trap 'stop_program >/dev/null 2>&1 || true' EXIT

start_program "$@" "$program"
convert_and_copy $'Hi\n!' "00480069000A0021"
stop_program
echo "PASS"
