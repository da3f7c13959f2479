#!/usr/bin/env bash
# `velmora.exe FILE...` under Wine while the Windows door runs: the console program hands the
# files to the door and ends; the door uploads them (files on a real FTP server byte for byte,
# addresses on the X clipboard) and stays the only door. Then `velmora-door.exe FILE`, as
# Explorer's Send To shortcut starts it, does the same.
#   handoff_wine.sh VELMORA_DOOR_EXE VELMORA_EXE
set -uo pipefail
door_exe=$1 velmora_exe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_session.sh"

work=$(mktemp -d)
trap 'stop_wine_session; rm -rf "$work"' EXIT
start_wine_session "$work"

mkdir -p "$work/ftproot" "$work/files"
ftp_user=e2e
ftp_password="wine-handoff-pw-$$"
start_ftp_server "$work" "$work/ftproot" "$ftp_user" "$ftp_password"
home="$work/home"
mkdir -p "$home"
printf '%s' "$ftp_password" | wine_velmora account set e2e --host "127.0.0.1:$port" --user "$ftp_user" \
  --password-stdin --passive --dir "" --url "http://e2e.example/f/" >"$work/account.log" 2>&1 ||
  fail "could not write the account: $(cat "$work/account.log")"

start_wine_door "$home"
wait_door

printf 'handed over %s\r\n' "$$" >"$work/files/handed.txt"
printf 'second %s\n' "$$" >"$work/files/二つ目 の.txt"
xclip -selection clipboard </dev/null
wine_velmora "$(win_path "$work/files/handed.txt")" "$(win_path "$work/files/二つ目 の.txt")" \
  </dev/null >"$work/handoff.log" 2>&1 || fail "velmora.exe FILE with the door running failed: $(cat "$work/handoff.log")"
on_server "$work/files/handed.txt" "$work/ftproot/handed.txt" ||
  fail "handed.txt was not uploaded by the running door ($(cat "$work/door.log"))"
on_server "$work/files/二つ目 の.txt" "$work/ftproot/二つ目 の.txt" ||
  fail "二つ目 の.txt was not uploaded by the running door"
clipboard_lines $'http://e2e.example/f/handed.txt\nhttp://e2e.example/f/二つ目 の.txt' ||
  fail "the addresses are not on the clipboard"

# What the Send To shortcut does: the door program itself started with a file.
printf 'sent to %s\n' "$$" >"$work/files/sent.txt"
VELMORA_HOME=$(win_path "$home") timeout 60 "$VELMORA_WINE" "$door_exe" "$(win_path "$work/files/sent.txt")" \
  </dev/null >"$work/sendto.log" 2>&1 || fail "velmora-door.exe FILE with the door running failed: $(cat "$work/sendto.log")"
on_server "$work/files/sent.txt" "$work/ftproot/sent.txt" ||
  fail "sent.txt, given to velmora-door.exe, was not uploaded by the running door ($(cat "$work/door.log"))"
clipboard_lines 'http://e2e.example/f/sent.txt' || fail "the address of sent.txt is not on the clipboard"
sleep 0.5
[ "$(xdotool search --onlyvisible --name '^Velmora$' | wc -l)" = 1 ] || fail "the hand-off made another door window"
kill -0 "$door_pid" 2>/dev/null || fail "the door ended"
grep -q -F "$ftp_password" "$work/door.log" "$work/account.log" "$work/handoff.log" "$work/sendto.log" &&
  fail "the password appeared in a log"
echo "hand-off under Wine: ok"
