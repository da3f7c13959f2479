#!/usr/bin/env bash
# The session ends under a real X server: after the door was dragged elsewhere, SIGTERM or SIGHUP
# (as a logout sends) ends it as its menu's exit does, with the new place and the server written.
#   session_end_e2e.sh VELMORA
set -uo pipefail
velmora=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
start_x_session "$work"

for signal in TERM HUP; do
  export VELMORA_HOME="$work/home-$signal"
  mkdir -p "$VELMORA_HOME"
  printf 'pw' | "$velmora" account set site --host "127.0.0.1:1" --user u --password-stdin \
    --url "http://e2e.example/" >"$work/account.log" 2>&1 || fail "could not write the account: $(cat "$work/account.log")"

  (cd "$(dirname "$velmora")" && exec "$velmora") >"$work/velmora-$signal.log" 2>&1 &
  door_pid=$!
  E2E_PIDS+=($door_pid)
  wait_window Velmora 20 >/dev/null || fail "the door did not appear ($(cat "$work/velmora-$signal.log"))"
  sleep 0.5

  # Dragged by its picture to another place.
  xdotool mousemove 512 384 mousedown 1
  for step in $(seq 1 10); do
    xdotool mousemove $((512 + 10 * step)) $((384 + 5 * step))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.5

  kill -s "$signal" "$door_pid"
  for i in $(seq 100); do
    kill -0 "$door_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$door_pid" 2>/dev/null && fail "SIG$signal: the door did not end"
  wait "$door_pid" || fail "SIG$signal: the door ended with status $? ($(cat "$work/velmora-$signal.log"))"
  [ -f "$VELMORA_HOME/settings.ini" ] || fail "SIG$signal: no settings were written"
  settings=$(tr -d '\r' <"$VELMORA_HOME/settings.ini")
  expected=$'[General]\nWindowLeft=592\nWindowTop=414\nCopyURLAfterUpload=1\nCurrentServer=site'
  [ "$settings" = "$expected" ] || fail "SIG$signal: settings.ini: '$settings'"
done
echo "session end e2e: ok"
