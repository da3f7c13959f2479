#!/usr/bin/env bash
# The running door follows account changes made by the command line: a drop refused with the old
# password, `velmora account set --password-stdin` while the door runs, and the next drop is sent
# with the new one; an account made meanwhile is in the server menu and can be chosen there.
#   account_watch_e2e.sh VELMORA
set -uo pipefail
velmora=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
start_x_session "$work"

mkdir -p "$work/ftproot/second" "$work/home" "$work/drop"
ftp_user=e2e
old_password="watch-old-pw-$$"
new_password="watch-new-pw-$$"
start_ftp_server "$work" "$work/ftproot" "$ftp_user" "$new_password"

export VELMORA_HOME="$work/home"
set_account() { # NAME PASSWORD [OPTION...]
  local name=$1 password=$2
  shift 2
  printf '%s' "$password" | "$velmora" account set "$name" --password-stdin "$@" >"$work/account.log" 2>&1 \
    || fail "could not write the account $name: $(cat "$work/account.log")"
}
set_account e2e "$old_password" --host "127.0.0.1:$port" --user "$ftp_user" --passive --dir "" \
  --url "http://e2e.example/w/"

on_server() { # NAME [FOLDER]: waits until the file is on the server, byte for byte
  local i
  for i in $(seq 200); do
    cmp -s "$work/drop/$1" "$work/ftproot/${2:-.}/$1" && return 0
    sleep 0.1
  done
  return 1
}
hand_over() { # NAME: the file handed to the running door
  printf 'content of %s %s\n' "$1" "$$" >"$work/drop/$1"
  "$velmora" "$work/drop/$1" >"$work/handoff.log" 2>&1 || fail "velmora $1: $(cat "$work/handoff.log")"
}

(cd "$(dirname "$velmora")" && exec "$velmora") >"$work/door.log" 2>&1 &
E2E_PIDS+=($!)
wait_window Velmora 20 >/dev/null || fail "the door did not appear ($(cat "$work/door.log"))"
sleep 0.5

# The account's password is not the server's: the drop is refused at login.
hand_over refused.txt
for i in $(seq 200); do
  grep -q "USER '$ftp_user' failed login" "$work/ftp.log" && break
  sleep 0.1
done
grep -q "USER '$ftp_user' failed login" "$work/ftp.log" || fail "the old password was not tried"

# Mended from the command line while the door runs; a second account made beside it.
set_account e2e "$new_password"
set_account second "$new_password" --host "127.0.0.1:$port" --user "$ftp_user" --passive --dir second \
  --url "http://e2e.example/second/"

# The next drop logs in with the new password.
hand_over sent.txt
on_server sent.txt || fail "sent.txt was not stored with the new password"
clipboard_is "http://e2e.example/w/sent.txt" || fail "no address for sent.txt"
[ -e "$work/ftproot/refused.txt" ] && fail "the refused drop was stored after all"

# The server menu lists the new account second: chosen by keyboard, the next drop goes there.
sleep 0.5
xdotool mousemove 512 384 click 3
sleep 0.6
xdotool key Down Right
sleep 0.4
xdotool key Down Return
sleep 0.5
hand_over chosen.txt
on_server chosen.txt second || fail "chosen.txt did not go to the account chosen in the menu"
clipboard_is "http://e2e.example/second/chosen.txt" || fail "no address for chosen.txt"
grep -q -e "$old_password" -e "$new_password" "$work/door.log" && fail "a password appeared in the program's output"
echo "account watch e2e: ok"
