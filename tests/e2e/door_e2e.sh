#!/usr/bin/env bash
# The door under a real X server and window manager: its window, a real drop of two files from
# another program onto it, the files on a real FTP server, the addresses on the X clipboard, and
# the settings written when the window manager asks it to close.
#   door_e2e.sh VELMORA DRAG_SOURCE ARTIFACT_DIR
set -uo pipefail
velmora=$(realpath "$1") drag_source=$(realpath "$2") artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
mkdir -p "$artifacts"
rm -f "$artifacts"/door-*.png

start_x_session "$work"

# A real FTP server on a loopback port the system picks.
mkdir -p "$work/ftproot" "$work/home" "$work/drop"
ftp_user=e2e
ftp_password="door-e2e-pw-$$"
start_ftp_server "$work" "$work/ftproot" "$ftp_user" "$ftp_password"

export VELMORA_HOME="$work/home"
set_ftp_account "$ftp_password" "$ftp_user" "http://e2e.example/files/"

start_door

# 40 x 40, centred on the 1024 x 768 screen, on top, without a taskbar button.
info=$(xwininfo -id "$door")
echo "$info" | grep -q 'Width: 40$' || fail "door width: $info"
echo "$info" | grep -q 'Height: 40$' || fail "door height: $info"
echo "$info" | grep -q 'Absolute upper-left X:  492$' || fail "door left: $info"
echo "$info" | grep -q 'Absolute upper-left Y:  364$' || fail "door top: $info"
state=$(xprop -id "$door" _NET_WM_STATE)
echo "$state" | grep -q _NET_WM_STATE_ABOVE || fail "not above: $state"
echo "$state" | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "has a taskbar button: $state"

shot "$work/screen.png"
convert "$work/screen.png" -crop 120x120+452+324 +repage "$artifacts/door-closed.png"

# The right button opens the menu; the server submenu lists the account.
xdotool mousemove 512 384 click 3
sleep 0.6
xdotool key Down Right
sleep 0.6
shot "$work/screen.png"
convert "$work/screen.png" -crop 640x240+452+324 +repage "$artifacts/door-menu.png"
xdotool key Escape
sleep 0.2
xdotool key Escape
sleep 0.3

# Two files dragged from another program onto the door: a real XDND drag.
printf 'first file\n' >"$work/drop/first.txt"
head -c 300000 /dev/urandom >"$work/drop/second file.bin"
drag_onto_door "$work/drop/first.txt" "$work/drop/second file.bin"
drag_was_copy

# The server got both files, and the clipboard holds their two addresses.
for i in $(seq 200); do
  cmp -s "$work/drop/first.txt" "$work/ftproot/first.txt" &&
    cmp -s "$work/drop/second file.bin" "$work/ftproot/second file.bin" && break
  sleep 0.1
done
cmp "$work/drop/first.txt" "$work/ftproot/first.txt" || fail "first.txt not on the server"
cmp "$work/drop/second file.bin" "$work/ftproot/second file.bin" || fail "second file.bin not on the server"
expected=$'http://e2e.example/files/first.txt\nhttp://e2e.example/files/second file.bin'
for i in $(seq 50); do
  clip=$(xclip -o -selection clipboard 2>/dev/null)
  [ "$clip" = "$expected" ] && break
  sleep 0.1
done
[ "$clip" = "$expected" ] || fail "clipboard: '$clip'"
shot "$work/screen.png"
convert "$work/screen.png" -crop 120x120+452+324 +repage "$artifacts/door-after-drop.png"

# Drag the door by its picture to another place.
xdotool mousemove 512 384 mousedown 1
for step in $(seq 1 10); do
  xdotool mousemove $((512 + 10 * step)) $((384 + 5 * step))
  sleep 0.05
done
xdotool mouseup 1
sleep 0.5

# The window manager asks the door to close (WM_DELETE_WINDOW): it writes its settings and ends.
wmctrl -i -c "$door" || fail "wmctrl could not ask the door to close"
for i in $(seq 100); do
  kill -0 "$door_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$door_pid" 2>/dev/null && fail "the door did not end after its close"
wait "$door_pid" || fail "the door ended with status $?"
settings=$(tr -d '\r' <"$work/home/settings.ini")
expected_settings=$'[General]\nWindowLeft=592\nWindowTop=414\nCopyURLAfterUpload=1\nCurrentServer=e2e'
[ "$settings" = "$expected_settings" ] || fail "settings.ini: '$settings'"
grep -q "$ftp_password" "$work/velmora.log" && fail "the password appeared in the program's output"
echo "door e2e: ok (screenshots in $artifacts)"
