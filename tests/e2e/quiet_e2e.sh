#!/usr/bin/env bash
# The door on a desktop without a sound server stays silent on the terminal: a real drop and files
# handed over by `velmora FILE...` are stored, the door writes nothing on its standard output or
# error, `velmora FILE...` says only how many files it handed to the door and `velmora` alone
# says nothing.
#   quiet_e2e.sh VELMORA DRAG_SOURCE
set -uo pipefail
velmora=$(realpath "$1") drag_source=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
start_x_session "$work"

mkdir -p "$work/ftproot" "$work/home" "$work/drop"
ftp_user=e2e
ftp_password="quiet-e2e-pw-$$"
start_ftp_server "$work" "$work/ftproot" "$ftp_user" "$ftp_password"

export VELMORA_HOME="$work/home"
set_ftp_account "$ftp_password" "$ftp_user" "http://e2e.example/q/"

# No sound server anywhere: the audio library finds nothing to connect to.
export PULSE_SERVER="unix:$work/no-sound-server"
unset QT_LOGGING_RULES QT_MESSAGE_PATTERN

on_server() { # NAME: waits until the file is on the server, byte for byte
  local i
  for i in $(seq 200); do
    cmp -s "$work/drop/$1" "$work/ftproot/$1" && return 0
    sleep 0.1
  done
  return 1
}

(cd "$(dirname "$velmora")" && exec "$velmora") >"$work/door.out" 2>"$work/door.err" &
door_pid=$!
E2E_PIDS+=($door_pid)
door=$(wait_window Velmora 20) || fail "the door did not appear ($(cat "$work/door.err"))"
sleep 0.5

# A real drop: stored, its address copied, its sound started (and not heard).
printf 'dropped\n' >"$work/drop/dropped.txt"
drag_onto_door "$work/drop/dropped.txt"
drag_was_copy
on_server dropped.txt || fail "dropped.txt not on the server"
clipboard_is "http://e2e.example/q/dropped.txt" || fail "no address for the drop"

# Two files handed over: one line on standard error, nothing on standard output.
printf 'one\n' >"$work/drop/one.txt"
printf 'two\n' >"$work/drop/two.txt"
"$velmora" "$work/drop/one.txt" "$work/drop/two.txt" >"$work/handoff.out" 2>"$work/handoff.err" \
  || fail "velmora FILE failed: $(cat "$work/handoff.err")"
[ "$(cat "$work/handoff.err")" = "velmora: 2 個のファイルをドアに渡しました" ] \
  || fail "velmora FILE said: '$(cat "$work/handoff.err")'"
[ -s "$work/handoff.out" ] && fail "velmora FILE wrote on standard output: '$(cat "$work/handoff.out")'"
on_server one.txt && on_server two.txt || fail "the handed files are not on the server"
clipboard_is $'http://e2e.example/q/one.txt\nhttp://e2e.example/q/two.txt' || fail "no addresses for the handed files"

# `velmora` alone with the door running: nothing to say.
"$velmora" >"$work/again.out" 2>"$work/again.err" || fail "velmora alone failed: $(cat "$work/again.err")"
[ -s "$work/again.err" ] && fail "velmora alone wrote on standard error: '$(cat "$work/again.err")'"
[ -s "$work/again.out" ] && fail "velmora alone wrote on standard output: '$(cat "$work/again.out")'"

# Closed as the window manager asks; by then both sounds have long been set up and played.
wmctrl -i -c "$door" || fail "wmctrl could not ask the door to close"
for i in $(seq 100); do
  kill -0 "$door_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$door_pid" 2>/dev/null && fail "the door did not end after its close"
wait "$door_pid" || fail "the door ended with status $?"
[ -s "$work/door.err" ] && fail "the door wrote on standard error: '$(cat "$work/door.err")'"
[ -s "$work/door.out" ] && fail "the door wrote on standard output: '$(cat "$work/door.out")'"
echo "quiet e2e: ok"
