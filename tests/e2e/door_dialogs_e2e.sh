#!/usr/bin/env bash
# The door's dialogs under a real X server and window manager: the server list opened only to
# look and closed keeps the active server (a real drop then reaches that server, not the first
# one listed, and the settings remember it), and the account list and the about box open beside
# the always-on-top door, never under it.
#   door_dialogs_e2e.sh VELMORA DRAG_SOURCE ARTIFACT_DIR
set -uo pipefail
velmora=$(realpath "$1") drag_source=$(realpath "$2") artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
mkdir -p "$artifacts"
rm -f "$artifacts"/dialogs-*.png

start_x_session "$work"

# Two real FTP servers; the accounts list "alpha" first, and "beta" is the one in effect.
ftp_user=e2e
ftp_password="dialogs-e2e-pw-$$"
export VELMORA_HOME="$work/home"
mkdir -p "$work/home" "$work/drop"
for name in alpha beta; do
  mkdir -p "$work/$name/root"
  start_ftp_server "$work/$name" "$work/$name/root" "$ftp_user" "$ftp_password"
  printf '%s' "$ftp_password" | "$velmora" account set "$name" --host "127.0.0.1:$port" --user "$ftp_user" \
    --password-stdin --passive --dir "" --url "http://$name.example/" >"$work/account.log" 2>&1 ||
    fail "could not write the account $name: $(cat "$work/account.log")"
done
printf '[General]\r\nCurrentServer=beta\r\n' >"$work/home/settings.ini"

start_door
door_rect="492 364 40 40" # centred on the 1024 x 768 screen

# The outer frame of a window (the window manager's decorations included): "X Y WIDTH HEIGHT".
frame_of() {
  local id=$1 x y w h left right top bottom
  eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X:/{print "x=" $4} /Absolute upper-left Y:/{print "y=" $4}
    /Width:/{print "w=" $2} /Height:/{print "h=" $2}')"
  read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
  echo "$((x - ${left:-0})) $((y - ${top:-0})) $((w + ${left:-0} + ${right:-0})) $((h + ${top:-0} + ${bottom:-0}))"
}

# Fails when the window's frame shares a pixel with the door, a second after it appeared (the
# door takes a second look at a dialog the window manager placed by its own rule).
clear_of_door() {
  local id=$1 name=$2 fx fy fw fh dx dy dw dh i
  read -r dx dy dw dh <<<"$door_rect"
  for i in $(seq 20); do
    read -r fx fy fw fh < <(frame_of "$id")
    ((fx < dx + dw && dx < fx + fw && fy < dy + dh && dy < fy + fh)) || break
    sleep 0.1
  done
  if ((fx < dx + dw && dx < fx + fw && fy < dy + dh && dy < fy + fh)); then
    fail "$name ($fw x $fh at $fx,$fy) lies under the door ($door_rect)"
  fi
  ((fx >= 0 && fy >= 0 && fx + fw <= 1024 && fy + fh <= 768)) || fail "$name ($fw x $fh at $fx,$fy) is off the screen"
}

# Fails unless the window is transient for the door and stacked above it.
above_door() {
  local id=$1 name=$2 parent stacking seen_door=0 w
  parent=$(xprop -id "$id" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
  [ -n "$parent" ] && ((parent == door)) || fail "$name is not transient for the door: $(xprop -id "$id" WM_TRANSIENT_FOR)"
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ',')
  for w in $stacking; do # bottom to top
    ((w == door)) && seen_door=1
    ((w == id)) && { ((seen_door)) && return 0; fail "$name is stacked under the door: $stacking"; }
  done
  fail "$name is not among the managed windows: $stacking"
}

# Opens the door's menu and picks an item by keys.
door_menu() {
  xdotool mousemove --window "$door" 20 20 click 3
  sleep 0.5
  xdotool key "$@"
}

echo "== the server list, opened and closed without a click, beside the door"
door_menu Down Down Return
list=$(wait_window "アカウントリスト") || fail "no account list"
clear_of_door "$list" "the account list"
shot "$work/screen.png"
cp "$work/screen.png" "$artifacts/dialogs-account-list.png"
above_door "$list" "the account list"
keys_to "$list" Escape
gone_window "アカウントリスト" || fail "Escape did not close the account list"

echo "== a drop goes to the server that was in effect"
printf 'to beta\n' >"$work/drop/looked.txt"
drag_onto_door "$work/drop/looked.txt"
drag_was_copy
for i in $(seq 200); do
  cmp -s "$work/drop/looked.txt" "$work/beta/root/looked.txt" && break
  sleep 0.1
done
cmp -s "$work/drop/looked.txt" "$work/beta/root/looked.txt" ||
  fail "the drop did not reach the active server (beta); alpha holds: $(ls "$work/alpha/root")"
[ ! -e "$work/alpha/root/looked.txt" ] || fail "the drop went to alpha"

echo "== the about box beside the door"
door_menu Up Up Return
about=$(wait_window "バージョン情報") || fail "no about box"
clear_of_door "$about" "the about box"
shot "$work/screen.png"
cp "$work/screen.png" "$artifacts/dialogs-about.png"
above_door "$about" "the about box"
keys_to "$about" Return
gone_window "バージョン情報" || fail "the about box did not close"

echo "== ending from the menu remembers the server"
door_menu Up Return
for i in $(seq 100); do
  kill -0 "$door_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$door_pid" 2>/dev/null && fail "the door did not end from its menu"
wait "$door_pid" || fail "the door ended with status $?"
tr -d '\r' <"$work/home/settings.ini" | grep -qx 'CurrentServer=beta' ||
  fail "settings.ini: '$(tr -d '\r' <"$work/home/settings.ini")'"
grep -q "$ftp_password" "$work/velmora.log" && fail "the password appeared in the program's output"
echo "door dialogs e2e: ok (screenshots in $artifacts)"
