#!/usr/bin/env bash
# The Windows door under Wine on its own X display with openbox and a Wine prefix of its own:
# started with a file, it shows the 40 x 40 window named "Velmora" where settings.ini puts it,
# above other windows and without a taskbar entry; the file goes to a real FTP server on loopback,
# the account folder's ding.wav is the sound asked for and the address is on the X clipboard.
# Dragged with the left button the door moves; "終了" from its menu ends it and the new place is
# in settings.ini.
#   door_window_wine.sh VELMORA_DOOR_EXE VELMORA_EXE
set -uo pipefail
door_exe=$1 velmora_exe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/wine_session.sh"

work=$(mktemp -d)
trap 'stop_wine_session; rm -rf "$work"' EXIT
start_wine_session "$work"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

mkdir -p "$work/ftproot" "$work/files"
ftp_user=door
ftp_password="door-window-pw-$$"
start_ftp_server "$work" "$work/ftproot" "$ftp_user" "$ftp_password"
home="$work/home"
mkdir -p "$home"
printf '%s' "$ftp_password" | wine_velmora account set door --host "127.0.0.1:$port" --user "$ftp_user" \
  --password-stdin --passive --dir "" --url "http://example.test/d/" >"$work/account.log" 2>&1 ||
  fail "could not write the account: $(cat "$work/account.log")"
printf '[General]\r\nWindowLeft=100\r\nWindowTop=120\r\nCopyURLAfterUpload=1\r\nCurrentServer=door\r\n' \
  >"$home/settings.ini"
cp "$velmora_source_root/gui/door/resources/chime.wav" "$home/Server/DING.WAV"
head -c 200000 /dev/urandom >"$work/files/写真.bin"

# Started with a file, as Explorer's "送る" starts it: the file is the first drop.
VELMORA_HOME=$(win_path "$home") VELMORA_SOUND_LOG=$(win_path "$work/sound.log") \
  "$VELMORA_WINE" "$door_exe" "$(win_path "$work/files/写真.bin")" </dev/null >>"$work/door.log" 2>&1 &
door_pid=$!
E2E_PIDS+=($door_pid)

failures=0
check() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}
if ! door=$(wait_window Velmora 60); then
  shown=$(xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r w; do xdotool getwindowname "$w"; done)
  fail "the door did not appear (windows shown: ${shown:-none}): $(cat "$work/door.log")"
fi
sleep 1

eval "$(xdotool getwindowgeometry --shell "$door")"
[ "$WIDTH" = 40 ] && [ "$HEIGHT" = 40 ] || check "the door is ${WIDTH}x${HEIGHT}, not 40x40"
[ "$X" = 100 ] && [ "$Y" = 120 ] || check "the door is at $X,$Y, not where settings.ini puts it (100,120)"
states=$(xprop -id "$door" _NET_WM_STATE)
[[ $states == *_NET_WM_STATE_ABOVE* ]] || check "the door is not kept above: $states"
[[ $states == *_NET_WM_STATE_SKIP_TASKBAR* ]] || check "the door has a taskbar entry: $states"

on_server "$work/files/写真.bin" "$work/ftproot/写真.bin" || check "the start file did not arrive whole"
for _ in $(seq 100); do
  [ -s "$work/sound.log" ] && break
  sleep 0.1
done
sound=$(tr -d '\r' <"$work/sound.log" 2>/dev/null)
[[ $sound == *Server*/DING.WAV ]] || check "the sound asked for is not the account folder's DING.WAV: '$sound'"
clipboard_lines "http://example.test/d/写真.bin" || check "the address is not on the clipboard"

# Dragged by the left button.
xdotool mousemove 120 140
sleep 0.2
xdotool mousedown 1
for step in $(seq 1 10); do
  xdotool mousemove $((120 + 20 * step)) $((140 + 20 * step))
  sleep 0.05
done
xdotool mouseup 1
# A busy machine moves the door late: its place is read until it is there (10 s).
for _ in $(seq 100); do
  eval "$(xdotool getwindowgeometry --shell "$door")"
  [ "$X" = 300 ] && [ "$Y" = 320 ] && break
  sleep 0.1
done
[ "$X" = 300 ] && [ "$Y" = 320 ] || check "the door was dragged to $X,$Y, not 300,320"

# "終了", the menu's last item, ends the door and keeps its place.
xdotool mousemove 320 340 click 3
wait_door_menu || check "the right button did not open the door's menu"
xdotool key Up Return
for _ in $(seq 200); do
  kill -0 "$door_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$door_pid" 2>/dev/null; then
  check "the door did not end from its menu"
else
  settings=$(tr -d '\r' <"$home/settings.ini")
  [[ $settings == *WindowLeft=300*WindowTop=320* ]] || check "settings.ini after the exit: $settings"
fi

[ $failures -eq 0 ] || exit 1
echo "door window: all checks passed"
