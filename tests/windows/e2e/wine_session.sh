# Sourced by the Windows whole-program tests: the Linux helpers of tests/e2e/xsession.sh (Xvfb,
# openbox, windows, keys, screenshots, the drag source, pyftpdlib), and Wine on that display with a
# prefix of the test's own, so tests can run side by side.
#   start_wine_session DIR   starts the X session and a wineserver for a copy of the prepared
#                            prefix (beside it, build/wine.test-*); with stop_wine_session in the
#                            caller's EXIT trap.
#   stop_wine_session        ends every Wine program of that prefix, its wineserver, removes the
#                            copy and ends the X session.
#   wine_exe PROGRAM [ARG...]    runs a Windows program in that prefix.
#   win_path PATH            PATH as Windows programs see it (drive Z:).
#   start_wine_door HOME     starts $door_exe with VELMORA_HOME=HOME (made if missing); its pid in
#                            door_pid, its output in $work/door.log. The window is not waited for.
#   wait_door                waits for the door's window: its id in door, its centre in DROP_X, DROP_Y.
#   wine_velmora ARG...      runs $velmora_exe (the command line) with VELMORA_HOME=$home.
#   require_drag_source      exits 77 (skipped) with the reason when $drag_source is missing.
#   on_server SOURCE STORED  waits (20 s) until STORED holds the same bytes as SOURCE.
#   clipboard_lines TEXT     waits (10 s) until the X clipboard holds TEXT's lines (CR LF or LF).

source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/xsession.sh"
# A test stopped from outside (ctest's timeout, Ctrl+C) still runs the caller's EXIT trap, which
# ends its Wine programs, its wineserver and its X server.
trap 'exit 143' TERM
trap 'exit 130' INT
velmora_source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"

start_wine_session() {
  local dir=$1
  start_x_session "$dir"
  # The shared prefix is made once (wine-env.sh); this test's copy links its files, and writes
  # its own registry: wineserver replaces a registry file when it saves, never writes into it.
  (
    root=$velmora_source_root
    . "$root/scripts/wine-env.sh"
    velmora_wine_prefix
  ) || fail "the Wine prefix could not be made"
  local shared=${VELMORA_WINEPREFIX:-$velmora_source_root/build/wine} copy
  # Beside the shared prefix, on the same file system, so its files can be linked.
  copy=$(mktemp -d "$shared.test-XXXXXX") || fail "no folder for a copy of the Wine prefix"
  wine_session_prefix=$copy
  rmdir "$copy"
  cp -al "$shared" "$copy" || fail "could not copy the Wine prefix"
  local reg
  for reg in "$copy"/*.reg; do
    cp --remove-destination "$shared/$(basename "$reg")" "$reg" || fail "could not copy $reg"
  done
  export VELMORA_WINEPREFIX="$copy"
  root=$velmora_source_root
  . "$velmora_source_root/scripts/wine-env.sh"
  # The wineserver and Wine's services must not hold ctest's output pipes (see wine-env.sh).
  "$VELMORA_WINESERVER" -p </dev/null >/dev/null 2>&1
  timeout 60 "$VELMORA_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || fail "Wine did not start"
}

stop_wine_session() {
  if [ -n "${wine_session_prefix:-}" ]; then
    if [ -n "${VELMORA_WINESERVER:-}" ]; then
      WINEPREFIX=$wine_session_prefix "$VELMORA_WINESERVER" -k 2>/dev/null
      WINEPREFIX=$wine_session_prefix timeout 20 "$VELMORA_WINESERVER" -w 2>/dev/null
    fi
    rm -rf "$wine_session_prefix" "$wine_session_prefix.lock" "$wine_session_prefix.server.lock"
  fi
  stop_x_session
}

wine_exe() {
  "$VELMORA_WINE" "$@"
}

win_path() {
  local path=${1//\//\\}
  printf 'Z:%s' "$path"
}

start_wine_door() {
  local home=$1
  mkdir -p "$home"
  VELMORA_HOME=$(win_path "$home") "$VELMORA_WINE" "$door_exe" </dev/null >>"$work/door.log" 2>&1 &
  door_pid=$!
  E2E_PIDS+=($door_pid)
}

wait_door() {
  door=$(wait_window Velmora 30) || fail "the door did not appear ($(cat "$work/door.log"))"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$door")"
  DROP_X=$((X + WIDTH / 2))
  DROP_Y=$((Y + HEIGHT / 2))
}

wine_velmora() {
  VELMORA_HOME=$(win_path "$home") timeout 60 "$VELMORA_WINE" "$velmora_exe" "$@"
}

require_drag_source() {
  if [ ! -x "${drag_source:-}" ]; then
    echo "SKIPPED: no drag source at '${drag_source:-}' (the Linux build's tests/e2e/e2e_drag_source:" \
      "build the default preset first, or set VELMORA_DRAG_SOURCE)"
    exit 77
  fi
}

# door_menu_shown   true while a menu of the door is on the screen: Wine draws a menu as an
#                   override-redirect window of the program, and the door's menu is at least 100
#                   pixels high (its tooltip is lower).
door_menu_shown() {
  local w
  for w in $(xdotool search --onlyvisible --class velmora-door 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null |
      awk '/Override Redirect State: yes/ { o = 1 } /Height:/ { h = $2 } END { exit !(o && h >= 100) }' &&
      return 0
  done
  return 1
}

# wait_door_menu [SECONDS]   waits for the door's menu to be on the screen (10 s).
wait_door_menu() {
  local i
  for i in $(seq $((${1:-10} * 10))); do
    door_menu_shown && return 0
    sleep 0.1
  done
  return 1
}

on_server() {
  local i
  for i in $(seq 200); do
    cmp -s "$1" "$2" && return 0
    sleep 0.1
  done
  return 1
}

clipboard_lines() {
  local i clip
  for i in $(seq 100); do
    clip=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r')
    [ "$clip" = "$1" ] && return 0
    sleep 0.1
  done
  echo "clipboard: '$clip'" >&2
  return 1
}
