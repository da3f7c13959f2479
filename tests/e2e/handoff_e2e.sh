#!/usr/bin/env bash
# `velmora FILE...` under a real X server: with no door it starts one that uploads the files; with
# a door running it hands them over and the running door uploads them (server, clipboard); a
# second start makes no second door, also when two start at once; a stale socket from a killed
# door is replaced; messages of the wrong shape and other users are refused, the door lives on.
#   handoff_e2e.sh VELMORA
set -uo pipefail
velmora=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; pkill_doors; rm -rf "$work"' EXIT
start_x_session "$work"

mkdir -p "$work/ftproot" "$work/home" "$work/files/sub"
ftp_user=e2e
ftp_password="handoff-e2e-pw-$$"
start_ftp_server "$work" "$work/ftproot" "$ftp_user" "$ftp_password"

export VELMORA_HOME="$work/home"
set_ftp_account "$ftp_password" "$ftp_user" "http://e2e.example/f/"

# The doors of this test: velmora-door processes whose configuration folder is ours.
doors() {
  local pid
  for pid in $(pgrep -x velmora-door); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "VELMORA_HOME=$VELMORA_HOME" && echo "$pid"
  done
}
pkill_doors() {
  local pid
  for pid in $(doors); do kill "$pid" 2>/dev/null; done
}
on_server() { # NAME [FOLDER]: waits until the file is on the server, byte for byte
  local i
  for i in $(seq 200); do
    cmp -s "$work/files/$1" "$work/ftproot/${2:-.}/$(basename "$1")" && return 0
    sleep 0.1
  done
  return 1
}
stop_door() {
  local pid=$1 i
  [ -n "$pid" ] || fail "no door to stop"
  wmctrl -i -c "$(wait_window Velmora 5)" 2>/dev/null || kill "$pid"
  for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "the door $pid did not end"
}

for name in zero.txt zero-b.txt one.txt two.txt "sub/three file.txt" four.txt five.txt six.txt; do
  printf 'content of %s %s\n' "$name" "$$" >"$work/files/$name"
done

# 0. No account yet: the door that `velmora FILE` starts runs the first run, then uploads the
#    file; a file handed over while the first-account dialog is open waits and follows.
export VELMORA_HOME="$work/home-new"
mkdir -p "$work/ftproot/public_html/tmp" # the dialog's default upload folder
(cd "$work/files" && exec "$velmora" zero.txt) >"$work/door0.log" 2>&1 &
E2E_PIDS+=($!)
id=$(wait_window Velmora) || fail "no first-run notice ($(cat "$work/door0.log"))"
keys_to "$id" Return
gone_window Velmora || fail "the notice did not close"
id=$(wait_window "サーバーアカウントの追加") || fail "no first-account dialog"
(cd "$work/files" && timeout 20 "$velmora" zero-b.txt) >"$work/handoff0.log" 2>&1 \
  || fail "handing a file to the door in its first run failed: $(cat "$work/handoff0.log")"
[ "$(doors | wc -l)" = 1 ] || fail "doors during the first run: $(doors)"
keys_to "$id" alt+h ctrl+a
xdotool type --delay 40 "127.0.0.1:$port"
keys_to "$id" alt+u
xdotool type --delay 40 "$ftp_user"
keys_to "$id" alt+p
xdotool type --delay 40 "$ftp_password"
keys_to "$id" alt+a
wait_window Velmora 20 >/dev/null || fail "no door after the first run ($(cat "$work/door0.log"))"
on_server zero.txt public_html/tmp || fail "zero.txt was not uploaded after the first run ($(cat "$work/door0.log"))"
on_server zero-b.txt public_html/tmp || fail "zero-b.txt, handed over during the first run, was not uploaded"
stop_door "$(doors)"
export VELMORA_HOME="$work/home"

# 1. No door: `velmora FILE` (a name relative to the caller's folder) starts one that uploads it.
(cd "$work/files" && exec "$velmora" one.txt) >"$work/door1.log" 2>&1 &
E2E_PIDS+=($!)
wait_window Velmora 20 >/dev/null || fail "no door appeared ($(cat "$work/door1.log"))"
on_server one.txt || fail "one.txt was not uploaded by the door it started ($(cat "$work/door1.log"))"
clipboard_is "http://e2e.example/f/one.txt" || fail "clipboard after the first start"
[ "$(doors | wc -l)" = 1 ] || fail "doors: $(doors)"
door=$(doors)

# 2. A door runs: files from another process are handed to it, one drop, clipboard and all.
(cd "$work/files/sub" && "$velmora" ../two.txt "three file.txt") >"$work/handoff.log" 2>&1 \
  || fail "velmora FILE with a door running failed: $(cat "$work/handoff.log")"
on_server two.txt || fail "two.txt was not uploaded by the running door"
on_server "sub/three file.txt" || fail "three file.txt was not uploaded by the running door"
clipboard_is $'http://e2e.example/f/two.txt\nhttp://e2e.example/f/three file.txt' \
  || fail "clipboard after the hand-off"
[ "$(doors)" = "$door" ] || fail "the hand-off started another door: $(doors)"

# 3. `velmora` alone while the door runs: nothing new, at once.
timeout 10 "$velmora" >"$work/again.log" 2>&1 || fail "a second velmora failed: $(cat "$work/again.log")"
sleep 1
[ "$(doors)" = "$door" ] || fail "a second velmora started another door: $(doors)"
[ "$(xdotool search --onlyvisible --name '^Velmora$' | wc -l)" = 1 ] || fail "more than one door window"

# 4. Messages of another shape are refused and logged; the door lives on and uploads nothing.
socket=$(ls "$XDG_RUNTIME_DIR"/velmora/door-*.sock) || fail "no socket in $XDG_RUNTIME_DIR/velmora"
[ "$(stat -c %a "$XDG_RUNTIME_DIR/velmora")" = 700 ] || fail "the socket's folder is not owner-only"
before=$(find "$work/ftproot" -type f | wc -l)
send_raw() {
  /usr/bin/python3 - "$socket" "$1" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(10)
s.connect(sys.argv[1])
s.sendall(sys.argv[2].encode().replace(b"\\0", b"\0"))
s.shutdown(socket.SHUT_WR)
print(s.recv(64).decode(), end="")
PY
}
answer=$(send_raw 'GET / HTTP/1.0')
[ "$answer" = refused ] || fail "garbage was answered '$answer'"
printf 'x' >"$work/files/relative.txt"
answer=$(cd "$work/files" && send_raw 'velmora-open 1\n1\nrelative.txt\0end\n')
[ "$answer" = refused ] || fail "a relative path was answered '$answer'"
# Another user cannot even reach the socket: its folder is owner-only, whatever the folders above.
chmod 755 "$work" "$XDG_RUNTIME_DIR"
if setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c \
    "import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1])" "$socket" 2>"$work/nobody.err"; then
  fail "another user could connect to the door's socket"
fi
grep -q 'Permission denied' "$work/nobody.err" || fail "another user: $(cat "$work/nobody.err")"
sleep 1
kill -0 "$door" 2>/dev/null || fail "the door died of a bad message"
[ "$(find "$work/ftproot" -type f | wc -l)" = "$before" ] || fail "a refused message uploaded something"
[ "$(grep -c '拒否' "$work/door1.log")" = 2 ] || fail "the refusals were not logged: $(cat "$work/door1.log")"

# 5. Two `velmora FILE` at once with no door: one door, both files uploaded.
stop_door "$door"
[ -z "$(doors)" ] || fail "doors left: $(doors)"
(cd "$work/files" && exec "$velmora" four.txt) >"$work/race1.log" 2>&1 &
E2E_PIDS+=($!)
(cd "$work/files" && exec "$velmora" five.txt) >"$work/race2.log" 2>&1 &
E2E_PIDS+=($!)
on_server four.txt || fail "four.txt not uploaded ($(cat "$work/race1.log" "$work/race2.log"))"
on_server five.txt || fail "five.txt not uploaded ($(cat "$work/race1.log" "$work/race2.log"))"
sleep 1
[ "$(doors | wc -l)" = 1 ] || fail "two starts at once made doors: $(doors)"
door=$(doors)

# 6. A door killed leaves its socket file: the next `velmora FILE` starts a new door anyway.
kill -9 "$door"
for i in $(seq 50); do kill -0 "$door" 2>/dev/null || break; sleep 0.1; done
[ -S "$socket" ] || fail "expected the killed door's socket file to stay"
(cd "$work/files" && exec "$velmora" six.txt) >"$work/stale.log" 2>&1 &
E2E_PIDS+=($!)
on_server six.txt || fail "six.txt not uploaded after a stale socket ($(cat "$work/stale.log"))"
[ "$(doors | wc -l)" = 1 ] || fail "doors after the stale socket: $(doors)"
stop_door "$(doors)"
[ -e "$socket" ] && fail "the door left its socket file at its end"
grep -q "$ftp_password" "$work"/*.log && fail "the password appeared in the program's output"
echo "hand-off e2e: ok"
