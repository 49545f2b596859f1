# Starts tavrolin.exe under Wine on the X display in DISPLAY and drives it with
# real X11 key events (xdotool). Sourced by the Windows end-to-end and package
# tests.
# shellcheck shell=bash

wine_pid=
window_id=
readonly tavrolin_title='Tavrolin (Offline)'

fail() {
  echo "FAIL: $*" >&2
  return 1
}

# start_program WINE_COMMAND...: starts the program and waits for its window.
start_program() {
  "$@" >"${TAVROLIN_PROGRAM_LOG:-/dev/null}" 2>&1 &
  wine_pid=$!
  local waited=0
  window_id=
  while [ -z "$window_id" ]; do
    window_id=$(xdotool search --onlyvisible --name '^Tavrolin' 2>/dev/null \
      | head -n 1 || true)
    [ -n "$window_id" ] && break
    kill -0 "$wine_pid" 2>/dev/null || { fail "the program ended before its window appeared"; return 1; }
    [ "$waited" -lt 600 ] || { fail "no window titled '$tavrolin_title' after 60 s"; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
  local title
  title=$(xdotool getwindowname "$window_id")
  [ "$title" = "$tavrolin_title" ] || { fail "window title is '$title'"; return 1; }
  # Wine maps the window before Qt has laid it out and painted it.
  sleep 2
  echo "window '$title' is up"
}

# stop_program: closes the window as a user would and waits for the process.
stop_program() {
  [ -n "$wine_pid" ] || return 0
  if [ -n "$window_id" ]; then
    xdotool windowfocus --sync "$window_id" key alt+F4 2>/dev/null || true
  fi
  local waited=0
  while kill -0 "$wine_pid" 2>/dev/null && [ "$waited" -lt 150 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$wine_pid" 2>/dev/null; then
    kill "$wine_pid" 2>/dev/null || true
    wait "$wine_pid" 2>/dev/null || true
    wine_pid=
    fail "the program did not end when its window was closed"
    return 1
  fi
  wait "$wine_pid" 2>/dev/null || true
  wine_pid=
}

# A modal box of the program, by its title; empty if none is shown.
box_window() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true
}

wait_for_box() {
  local waited=0 id
  while :; do
    id=$(box_window "$1")
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ "$waited" -lt 200 ] || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

# press_copy_and_check NAME KEYS... EXPECTED: presses KEYS (which end on a
# Copy button), presses Ctrl+C in the "Copied" box that follows, closes it
# and checks what X11 programs read from the clipboard through Wine's bridge.
press_copy_and_check() {
  local name=$1
  shift
  local expected=${*: -1}
  local keys=("${@:1:$#-1}")
  xdotool key --delay 100 "${keys[@]}"
  local box
  box=$(wait_for_box Copied) || {
    [ -z "${TAVROLIN_FAILURE_SHOT:-}" ] || import -window root "$TAVROLIN_FAILURE_SHOT" || true
    fail "no 'Copied' box after $name"
    return 1
  }
  # Ctrl+C in the box must leave the clipboard as the button set it.
  xdotool windowfocus --sync "$box" key --delay 100 ctrl+c
  sleep 0.3
  xdotool windowfocus --sync "$box" key --delay 100 Return
  local waited=0
  while [ -n "$(box_window Copied)" ]; do
    [ "$waited" -lt 50 ] || { fail "the 'Copied' box did not close"; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
  local got shown
  timeout 20 xclip -o -selection clipboard -t UTF8_STRING >"$clipboard_file" \
    || { fail "xclip could not read the clipboard"; return 1; }
  # The dot keeps a final line break, which command substitution would drop.
  got=$(cat "$clipboard_file"; echo .)
  got=${got%.}
  printf -v shown '%q' "$got"
  [ "$got" = "$expected" ] \
    || { fail "$name: X11 reads $shown from the clipboard"; return 1; }
  echo "$name put $shown on the X11 clipboard"
}

# convert_and_copy TEXT EXPECTED_HEX: types TEXT into the Text box (a line
# break as Return), converts it with Ctrl+Return, then presses Copy Text and
# Copy Hex from the keyboard and checks what X11 programs read each time: TEXT
# itself (Windows holds a line break as CR LF, Wine hands X11 an LF), then the
# hex.
convert_and_copy() {
  local text=$1 expected=$2
  clipboard_file=$(mktemp)
  # The Text box holds the focus when the window opens. Tab is text inside
  # a box; Ctrl+Tab leaves it. The focus order: Text box, Convert Text, Copy
  # Text, Clear Text, Hex box, Convert Hex, Copy Hex, Clear Hex.
  xdotool windowfocus --sync "$window_id"
  local line first=1
  while IFS= read -r line; do
    [ "$first" -eq 1 ] || xdotool key --delay 60 Return
    xdotool type --delay 60 "$line"
    first=0
  done <<<"$text"
  xdotool key --delay 60 ctrl+Return
  sleep 0.5
  if [ -n "$(box_window Error)" ]; then
    fail "converting showed an Error box"
    return 1
  fi
  # The closed box gives the focus back to the button that opened it.
  press_copy_and_check "Copy Text" ctrl+Tab Tab space "$text" \
    && press_copy_and_check "Copy Hex" Tab Tab ctrl+Tab Tab space "$expected"
  local rc=$?
  rm -f "$clipboard_file"
  return "$rc"
}
