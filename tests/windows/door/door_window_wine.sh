#!/usr/bin/env bash
# The Windows door under Wine on its own X display with openbox: started with a file, it shows the
# 40 x 40 window named "Velmora" where settings.ini puts it, above other windows and without a
# taskbar entry; the file goes to a real FTP server on loopback, the account folder's ding.wav is
# the sound asked for and the address is on the X clipboard. Dragged with the left button the
# door moves; "終了" from its menu ends it and the new place is in settings.ini.
#
#   door_window_wine.sh VELMORA-DOOR VELMORA RUNNER...
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../support/loopback_servers.sh"
source "$here/../programs.sh"

[ $# -ge 3 ] || fail "usage: door_window_wine.sh VELMORA-DOOR VELMORA RUNNER..."
door_exe=$1
velmora_exe=$2
shift 2
runner=("$@")
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-door-XXXXXX")"
x_pids=()
cleanup() {
  local pid
  [ -n "${door_pid:-}" ] && kill "$door_pid" 2>/dev/null
  for pid in "${x_pids[@]}"; do kill "$pid" 2>/dev/null; done
  stop_loopback_servers
  rm -rf "$work"
}
trap cleanup EXIT
win() { native_path "$door_exe" "$1"; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# The display, and a window manager that keeps the door's "above" and "skip taskbar" states.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
x_pids+=($!)
read -r -t 20 display <"$work/displayfd" || fail "Xvfb did not start"
export DISPLAY=":$display"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
x_pids+=($!)
for _ in $(seq 150); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

user="door-user"
password="Door-pass-4kw"
start_pyftpdlib "$work/ftp" "$user" "$password"
export VELMORA_HOME VELMORA_SOUND_LOG
VELMORA_HOME="$(win "$work/home")"
VELMORA_SOUND_LOG="$(win "$work/sound.log")"
mkdir -p "$work/home" "$work/files"
printf '%s' "$password" | "${runner[@]}" "$velmora_exe" account set door --host "127.0.0.1:$port" --user "$user" \
  --password-stdin --passive --dir "" --url "http://example.test/d/" >"$work/account.log" 2>&1 \
  || fail "could not write the account: $(cat "$work/account.log")"
printf '[General]\r\nWindowLeft=100\r\nWindowTop=120\r\nCopyURLAfterUpload=1\r\nCurrentServer=door\r\n' \
  >"$work/home/settings.ini"
cp "$here/../../../gui/door/resources/chime.wav" "$work/home/Server/DING.WAV"
head -c 200000 /dev/urandom >"$work/files/写真.bin"

"${runner[@]}" "$door_exe" "$(win "$work/files/写真.bin")" >"$work/door.log" 2>&1 &
door_pid=$!

failures=0
check() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}
door=""
for _ in $(seq 600); do
  door=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -n 1)
  [ -n "$door" ] && break
  sleep 0.1
done
[ -n "$door" ] || fail "the door did not appear: $(cat "$work/door.log")"
sleep 1

eval "$(xdotool getwindowgeometry --shell "$door")"
[ "$WIDTH" = 40 ] && [ "$HEIGHT" = 40 ] || check "the door is ${WIDTH}x${HEIGHT}, not 40x40"
[ "$X" = 100 ] && [ "$Y" = 120 ] || check "the door is at $X,$Y, not where settings.ini puts it (100,120)"
states=$(xprop -id "$door" _NET_WM_STATE)
[[ $states == *_NET_WM_STATE_ABOVE* ]] || check "the door is not kept above: $states"
[[ $states == *_NET_WM_STATE_SKIP_TASKBAR* ]] || check "the door has a taskbar entry: $states"

# The file named at the start is the first drop.
for _ in $(seq 300); do
  [ -s "$work/sound.log" ] && break
  sleep 0.1
done
cmp -s "$work/files/写真.bin" "$work/ftp/root/写真.bin" || check "the start file did not arrive whole"
sound=$(cat "$work/sound.log" 2>/dev/null)
[[ $sound == *Server*/DING.WAV ]] || check "the sound asked for is not the account folder's DING.WAV: '$sound'"
clip=$(xclip -o -selection clipboard 2>/dev/null)
[ "$clip" = "http://example.test/d/写真.bin" ] || check "the clipboard holds '$clip'"

# Dragged by the left button.
xdotool mousemove 120 140
sleep 0.2
xdotool mousedown 1
for step in $(seq 1 10); do
  xdotool mousemove $((120 + 20 * step)) $((140 + 20 * step))
  sleep 0.05
done
xdotool mouseup 1
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$door")"
[ "$X" = 300 ] && [ "$Y" = 320 ] || check "the door was dragged to $X,$Y, not 300,320"

# "終了", the menu's last item, ends the door and keeps its place.
xdotool mousemove 320 340 click 3
sleep 1
xdotool key Up Return
for _ in $(seq 200); do
  kill -0 "$door_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$door_pid" 2>/dev/null; then
  check "the door did not end from its menu"
else
  door_pid=""
  settings=$(tr -d '\r' <"$work/home/settings.ini")
  [[ $settings == *WindowLeft=300*WindowTop=320* ]] || check "settings.ini after the exit: $settings"
fi

[ $failures -eq 0 ] || exit 1
echo "door window: all checks passed"
