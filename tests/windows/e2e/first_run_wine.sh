#!/usr/bin/env bash
# The Windows door under Wine on a private X server, from its first run: with an empty
# configuration folder the notice and the first-account dialog, answered with the keyboard; the
# door; a real drag of two files (one with a Japanese name) from a Linux program onto it; both files
# on a real FTP server byte for byte, both addresses on the X clipboard, the account folder's sound
# named; then the menu, the about box, the account list and the edit dialog, and the end from the
# menu. Screenshots of the door, the menu and every dialog go to SHOTS_DIR.
#   first_run_wine.sh VELMORA_DOOR_EXE DRAG_SOURCE SHOTS_DIR
set -uo pipefail
door_exe=$1 drag_source=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_session.sh"
require_drag_source

work=$(mktemp -d)
trap 'stop_wine_session; rm -rf "$work"' EXIT
mkdir -p "$shots"
rm -f "$shots"/first-run-*.png "$shots"/door-*.png "$shots"/account-*.png "$shots"/about.png
start_wine_session "$work"

mkdir -p "$work/ftproot/public_html/tmp" "$work/drop"
ftp_user=e2e
ftp_password="wine-first-run-pw-$$"
start_ftp_server "$work" "$work/ftproot" "$ftp_user" "$ftp_password"
home="$work/home"
export VELMORA_SOUND_LOG
VELMORA_SOUND_LOG=$(win_path "$work/sound.log")

echo "== first run: the notice, then the first-account dialog typed"
start_wine_door "$home"
# Before the door exists, the only window titled "Velmora" is the first-run notice.
notice=$(wait_window Velmora 30) || fail "no first-run notice ($(cat "$work/door.log"))"
shot "$shots/first-run-notice.png"
keys_to "$notice" Return
gone_window Velmora || fail "the notice did not close"
dialog=$(wait_window "サーバーアカウントの追加" 20) || fail "no first-account dialog"
shot "$shots/first-run-account.png"
keys_to "$dialog" alt+h ctrl+a
xdotool type --delay 40 "127.0.0.1:$port"
keys_to "$dialog" alt+u ctrl+a
xdotool type --delay 40 "$ftp_user"
keys_to "$dialog" alt+p ctrl+a
xdotool type --delay 40 "$ftp_password"
# The address field has no key of its own: it follows the upload folder (public_html/tmp, kept).
keys_to "$dialog" alt+d Tab ctrl+a
xdotool type --delay 40 "http://e2e.example/up/"
shot "$shots/first-run-account-filled.png"
keys_to "$dialog" alt+a
wait_door
account="$home/Server/ぼくのサーバー.ini"
[ -f "$account" ] || fail "the first account was not written: $(ls -R "$home")"
grep -q $'^host=127.0.0.1:'"$port"$'\r$' "$account" || fail "the host was not saved as typed"
read -r width height < <(xwininfo -id "$door" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
[ "$width x $height" = "40 x 40" ] || fail "the door is $width x $height"
state=$(xprop -id "$door" _NET_WM_STATE)
grep -q _NET_WM_STATE_ABOVE <<<"$state" || fail "the door is not above: $state"
grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$state" || fail "the door has a taskbar button: $state"
shot "$work/screen.png"
convert "$work/screen.png" -crop 120x120+$((DROP_X - 60))+$((DROP_Y - 60)) +repage "$shots/door-closed.png"

# The completion sound of the account folder (any WAV will do: the call is checked, not the noise).
python3 - "$home/Server/ding.wav" <<'PY'
import sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000); w.writeframes(b"\0\0" * 800)
PY

echo "== a real drag of two files onto the door"
printf 'first file\r\n' >"$work/drop/first.txt"
head -c 300000 /dev/urandom >"$work/drop/写真 日本.jpg"
xclip -selection clipboard </dev/null
drag_onto_door "$work/drop/first.txt" "$work/drop/写真 日本.jpg"
drag_was_copy
on_server "$work/drop/first.txt" "$work/ftproot/public_html/tmp/first.txt" ||
  fail "first.txt is not on the server ($(cat "$work/door.log"))"
on_server "$work/drop/写真 日本.jpg" "$work/ftproot/public_html/tmp/写真 日本.jpg" ||
  fail "写真 日本.jpg is not on the server: $(ls "$work/ftproot/public_html/tmp")"
clipboard_lines $'http://e2e.example/up/first.txt\nhttp://e2e.example/up/写真 日本.jpg' ||
  fail "the addresses are not on the clipboard"
for i in $(seq 50); do
  [ -s "$work/sound.log" ] && break
  sleep 0.1
done
tr -d '\r' <"$work/sound.log" 2>/dev/null | grep -qiE '[\\/]Server[\\/]+ding\.wav$' ||
  fail "the sound played was not the account folder's ding.wav: '$(cat "$work/sound.log" 2>/dev/null)'"
shot "$work/screen.png"
convert "$work/screen.png" -crop 120x120+$((DROP_X - 60))+$((DROP_Y - 60)) +repage "$shots/door-after-drop.png"

echo "== the menu, the about box, the account list and the edit dialog"
# open_menu [ATTEMPT]   opens the door's menu: the pointer comes onto the door, a click of the
#             left button makes it the active window (a click that does not move it), and the right
#             button opens the menu; waits until the menu is on the screen (a busy machine draws it
#             late, and keys sent before it would go to the door). Under Wine the right button now
#             and then does not reach the door after a drop from another program (the door is
#             alive, nothing covers it, keys reach it): the last ATTEMPT opens the same menu with
#             Shift+F10 and says so in the log.
open_menu() {
  local attempt=${1:-1}
  xdotool mousemove $((DROP_X + 80)) $((DROP_Y + 80))
  sleep 0.2
  xdotool mousemove "$DROP_X" "$DROP_Y"
  sleep 0.2
  xdotool click 1
  xdotool windowactivate "$door" >/dev/null 2>&1 || xdotool windowfocus "$door" >/dev/null 2>&1
  sleep 0.3
  if [ "$attempt" -lt 3 ]; then
    [ "$attempt" = 1 ] || echo "(the menu did not open; attempt $attempt)"
    xdotool click 3
  else
    echo "(the right button did not open the menu twice; Shift+F10, attempt $attempt)"
    xdotool key shift+F10
  fi
  wait_door_menu
}
# menu_pick TITLE KEYS...   opens the door's menu, picks an item by keys and waits for the window
#                          TITLE; the menu is opened again (twice at most) when that did not work.
#                          The key "shot" saves the open menu as door-menu.png.
menu_pick() {
  local title=$1 attempt id key
  shift
  for attempt in 1 2 3; do
    if ! open_menu "$attempt" >&2; then
      xdotool key Escape Escape
      continue
    fi
    for key in "$@"; do
      if [ "$key" = shot ]; then
        sleep 1
        shot "$work/screen.png"
        convert "$work/screen.png" -crop 760x300+$((DROP_X - 320))+$((DROP_Y - 60)) +repage "$shots/door-menu.png"
      else
        xdotool key "$key"
        sleep 0.15
      fi
    done
    id=$(wait_window "$title" 10) && { echo "$id"; return 0; }
    xdotool key Escape Escape
    sleep 0.5
  done
  shot "$shots/menu-failed.png"
  return 1
}
# The server submenu with the new account, shown; then the about box (Up from the first item goes
# round to the last).
about=$(menu_pick "バージョン情報" Down Right shot Left Up Up Return) || fail "no about box from the menu"
shot "$shots/about.png"
keys_to "$about" Return
gone_window "バージョン情報" || fail "Return did not close the about box"

list=$(menu_pick "アカウントリスト" Down Down Return) || fail "no account list from the menu"
shot "$shots/account-list.png"
keys_to "$list" alt+e
edit=$(wait_window "アカウントの編集" 10) || fail "no edit dialog from the account list"
shot "$shots/account-edit.png"
keys_to "$edit" Escape
gone_window "アカウントの編集" || fail "Escape did not close the edit dialog"
keys_to "$list" Escape
gone_window "アカウントリスト" || fail "Escape did not close the account list"

echo "== the end from the menu"
for attempt in 1 2 3; do
  open_menu "$attempt" || { xdotool key Escape Escape; continue; }
  xdotool key --delay 150 Up Return
  for i in $(seq 100); do
    kill -0 "$door_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$door_pid" 2>/dev/null || break
  xdotool key Escape Escape
done
kill -0 "$door_pid" 2>/dev/null && fail "the door did not end from its menu"
[ -f "$home/settings.ini" ] || fail "no settings.ini at the end"
grep -q -F "$ftp_password" "$work/door.log" "$work/sound.log" "$work"/drag.* 2>/dev/null &&
  fail "the password appeared in a log"
grep -q -a -F "$ftp_password" "$account" && fail "the password is in the account file in the clear"
echo "first run under Wine: ok (screenshots in $shots)"
