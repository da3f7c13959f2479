#!/usr/bin/env bash
# Recent uploads under a real X server and window manager: two real drops to a real FTP server,
# the clipboard overwritten by another program, then the first address chosen from the door's
# "最近の公開(&R)" submenu by its accelerator keys is on the clipboard again; `velmora history`
# prints both uploads, newest last.
#   recent_uploads_e2e.sh VELMORA DRAG_SOURCE ARTIFACT_DIR
set -uo pipefail
velmora=$(realpath "$1") drag_source=$(realpath "$2") artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
mkdir -p "$artifacts"
rm -f "$artifacts"/recent-*.png

start_x_session "$work"

mkdir -p "$work/ftproot" "$work/home" "$work/drop"
ftp_user=e2e
ftp_password="recent-e2e-pw-$$"
start_ftp_server "$work" "$work/ftproot" "$ftp_user" "$ftp_password"

export VELMORA_HOME="$work/home"
set_ftp_account "$ftp_password" "$ftp_user" "http://e2e.example/files/"

start_door

first=http://e2e.example/files/first.txt
second="http://e2e.example/files/second file.txt"
printf 'one\n' >"$work/drop/first.txt"
printf 'two\n' >"$work/drop/second file.txt"
drag_onto_door "$work/drop/first.txt"
drag_was_copy
clipboard_is "$first" || fail "the first drop's address is not on the clipboard"
drag_onto_door "$work/drop/second file.txt"
drag_was_copy
clipboard_is "$second" || fail "the second drop's address is not on the clipboard"

# Another program takes the clipboard: the addresses are gone from it.
printf 'something else' | xclip -selection clipboard -i
clipboard_is "something else" || fail "xclip could not take the clipboard"

# The menu by the right button; R opens the recent uploads, newest first; 2 chooses the first drop.
xdotool mousemove 512 384 click 3
sleep 0.6
xdotool key --delay 300 r
sleep 0.6
shot "$work/screen.png"
convert "$work/screen.png" -crop 824x320+200+324 +repage "$artifacts/recent-menu.png"
xdotool key 2
clipboard_is "$first" || fail "choosing the first drop did not put its address on the clipboard again"

# The command line reads the same history: both uploads, newest last, by this account.
history=$("$velmora" history 2>&1) || fail "velmora history: $history"
[ "$(printf '%s\n' "$history" | wc -l)" = 2 ] || fail "history: '$history'"
printf '%s\n' "$history" | sed -n 1p | grep -q $'\te2e\t'"$first"'$' || fail "history line 1: '$history'"
printf '%s\n' "$history" | sed -n 2p | grep -q $'\te2e\t'"$second"'$' || fail "history line 2: '$history'"
[ "$(stat -c %a "$work/home/history.tsv")" = 600 ] || fail "history.tsv is not owner-only"
grep -q "$ftp_password" "$work/home/history.tsv" && fail "the password reached the history"

wmctrl -i -c "$door" || fail "wmctrl could not ask the door to close"
for i in $(seq 100); do
  kill -0 "$door_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$door_pid" 2>/dev/null && fail "the door did not end after its close"
grep -q "$ftp_password" "$work/velmora.log" && fail "the password appeared in the program's output"
echo "recent uploads e2e: ok (screenshot in $artifacts)"
