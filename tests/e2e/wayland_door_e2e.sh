#!/usr/bin/env bash
# The door on a Wayland desktop that offers XWayland: weston with XWayland, WAYLAND_DISPLAY and
# DISPLAY both set and no Qt platform chosen. The door must come up
# as an X11 client, be seen on the compositor's screen, stay above another window that was
# activated after it, take a real drop and leave the address on the clipboard.
#   wayland_door_e2e.sh VELMORA XDND_SOURCE ARTIFACT_DIR
set -uo pipefail
velmora=$(realpath "$1") drag_source=$(realpath "$2") artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
mkdir -p "$artifacts"
rm -f "$artifacts"/wayland-*.png

# weston runs as a window of a private Xvfb (its X11 backend gives it a seat: under the headless
# backend, without one, weston 10 ends when an X11 client takes the clipboard, and XWayland 22
# ends at a pointer moved by XTEST). Its own X display, XWayland's, is said on its log; XWayland
# itself starts with the first X11 client.
start_wayland_session() {
  export XDG_RUNTIME_DIR="$work/xdg"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  local host i display=
  read -r -t 20 host <"$work/displayfd" || fail "Xvfb did not start (see $work/xvfb.log)"
  DISPLAY=":$host" weston --backend=x11-backend.so --use-pixman --debug --xwayland --idle-time=0 \
    --width=1024 --height=768 --socket=velmora-wayland --log="$work/weston.log" >"$work/weston.out" 2>&1 &
  E2E_PIDS+=($!)
  for i in $(seq 200); do
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null | head -n 1)
    [ -n "$display" ] && break
    sleep 0.1
  done
  [ -n "$display" ] || fail "weston did not offer XWayland: $(cat "$work/weston.log" "$work/weston.out" 2>/dev/null)"
  export WAYLAND_DISPLAY=velmora-wayland DISPLAY=$display XDG_SESSION_TYPE=wayland
  unset QT_QPA_PLATFORM
}

# The compositor's own picture of the screen (what the user sees; XWayland's root window is not).
wayland_shot() {
  sleep 0.4 # let the windows be drawn
  rm -rf "$work/shots" && mkdir -p "$work/shots"
  (cd "$work/shots" && weston-screenshooter) >"$work/screenshooter.log" 2>&1 ||
    fail "weston-screenshooter: $(cat "$work/screenshooter.log")"
  mv "$work/shots"/*.png "$1" || fail "no screenshot"
}

# How many of the door's 40 x 40 pixels at X, Y on the screenshot differ from the closed door.
door_pixels_differing() {
  convert "$1" -crop "40x40+$2+$3" +repage "$work/crop.png" || fail "crop"
  compare -metric AE -fuzz 10% "$work/crop.png" "$(dirname "$velmora")/normal.bmp" null: 2>&1 | cut -d' ' -f1
}

start_wayland_session

mkdir -p "$work/ftproot" "$work/home" "$work/drop"
ftp_user=e2e
ftp_password="wayland-e2e-pw-$$"
start_ftp_server "$work" "$work/ftproot" "$ftp_user" "$ftp_password"
export VELMORA_HOME="$work/home"
set_ftp_account "$ftp_password" "$ftp_user" "http://e2e.example/files/"
printf '[General]\r\nWindowLeft=300\r\nWindowTop=200\r\nCopyURLAfterUpload=1\r\nCurrentServer=e2e\r\n' \
  >"$work/home/settings.ini"

(cd "$(dirname "$velmora")" && exec "$velmora") >"$work/velmora.log" 2>&1 &
door_pid=$!
E2E_PIDS+=($door_pid)
# An X11 window at all: Qt alone would have taken the Wayland platform here.
door=$(wait_window Velmora 20) || fail "the door did not come up on XWayland ($(cat "$work/velmora.log"))"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$door")"
door_x=$X door_y=$Y
[ "$WIDTH x $HEIGHT" = "40 x 40" ] || fail "door size: $WIDTH x $HEIGHT"
# The saved place is asked for; weston 10 places X11 utility windows by its own rule (below).
xprop -id "$door" WM_NORMAL_HINTS | grep -q 'user specified location: 300, 200' ||
  fail "the door did not ask for its saved place: $(xprop -id "$door" WM_NORMAL_HINTS)"
[ "$door_x,$door_y" = "300,200" ] ||
  echo "note: weston placed the door at $door_x,$door_y, not at its saved 300,200"

# The first frames of a new X11 window reach the compositor's screen a little later.
for i in $(seq 20); do
  wayland_shot "$work/screen.png"
  differing=$(door_pixels_differing "$work/screen.png" "$door_x" "$door_y")
  [ "$differing" -lt 80 ] 2>/dev/null && break
done
convert "$work/screen.png" -crop "120x120+$((door_x - 40))+$((door_y - 40))" +repage "$artifacts/wayland-door.png"
[ "$differing" -lt 80 ] 2>/dev/null || fail "the screen does not show the door at $door_x,$door_y ($differing pixels differ)"

# Another window over the door's place, activated after the door came up: the door stays above
# it. The compositor places the window's frame by its own rule, so "over" is read off the screen:
# around the door the picture changed, the door itself did not.
cp "$work/screen.png" "$work/before.png"
xmessage -geometry 300x200+1+1 -name velmora-other -title velmora-other "another window" >/dev/null 2>&1 &
other_pid=$!
E2E_PIDS+=($other_pid)
other=$(wait_window velmora-other 20) || fail "the other window did not appear"
xdotool windowactivate "$other" 2>/dev/null
sleep 1
wayland_shot "$work/screen.png"
convert "$work/screen.png" -crop "400x300+$((door_x - 60))+$((door_y - 60))" +repage "$artifacts/wayland-door-above.png"
around="120x120+$((door_x - 40))+$((door_y - 40))"
convert "$work/before.png" -crop "$around" +repage "$work/around-before.png"
convert "$work/screen.png" -crop "$around" +repage "$work/around-after.png"
changed=$(compare -metric AE -fuzz 10% "$work/around-before.png" "$work/around-after.png" null: 2>&1 | cut -d' ' -f1)
[ "$changed" -gt 4000 ] 2>/dev/null || fail "the other window is not around the door ($changed pixels changed)"
differing=$(door_pixels_differing "$work/screen.png" "$door_x" "$door_y")
[ "$differing" -lt 80 ] 2>/dev/null || fail "the door is not above the activated window ($differing pixels differ)"

# A drop from another X11 program. A pointer moved by XTEST stays inside XWayland, where weston's
# drag bridge never sees it move; so the source speaks XDND to the door itself.
printf 'on wayland\n' >"$work/drop/wayland file.txt"
"$drag_source" "$door" "$work/drop/wayland file.txt" >"$work/drag.out" 2>"$work/drag.err" ||
  fail "the drag source failed: $(cat "$work/drag.err")"
[ "$(cat "$work/drag.out")" = copy ] || fail "the drop was not taken as a copy: '$(cat "$work/drag.out")'"
for i in $(seq 200); do
  cmp -s "$work/drop/wayland file.txt" "$work/ftproot/wayland file.txt" && break
  sleep 0.1
done
cmp "$work/drop/wayland file.txt" "$work/ftproot/wayland file.txt" || fail "the file is not on the server"
clipboard_is "http://e2e.example/files/wayland file.txt" || fail "the address is not on the clipboard"

# Without XWayland (no DISPLAY) the door still starts, as a Wayland window where the compositor
# puts it: something 40 x 40 that shows the door appears on the screen, and the program runs on.
kill -TERM "$door_pid" "$other_pid"
wait "$door_pid" || fail "the door ended with status $? at SIGTERM"
wait "$other_pid" 2>/dev/null
gone_window velmora-other || fail "the other window stayed after SIGTERM"
# The screen once the windows that went are gone from it too: three pictures alike in a row (a
# busy compositor may show the same old frame twice before it draws the new one).
below_panel() { convert "$1" -crop 1024x736+0+32 +repage "$2"; }
wayland_shot "$work/before.png"
below_panel "$work/before.png" "$work/below-panel-before.png"
alike=0
for i in $(seq 40); do
  wayland_shot "$work/screen.png"
  below_panel "$work/screen.png" "$work/below-panel.png"
  same=$(compare -metric AE "$work/below-panel-before.png" "$work/below-panel.png" null: 2>&1 | cut -d' ' -f1)
  mv "$work/below-panel.png" "$work/below-panel-before.png"
  if [ "$same" = 0 ]; then alike=$((alike + 1)); else alike=0; fi
  [ "$alike" -ge 2 ] && break
done
(unset DISPLAY && cd "$(dirname "$velmora")" && exec "$velmora") >"$work/velmora-wayland.log" 2>&1 &
wayland_door_pid=$!
E2E_PIDS+=($wayland_door_pid)
for i in $(seq 40); do
  wayland_shot "$work/screen.png"
  # What changed below the panel (whose clock changes too) is where the door is.
  below_panel "$work/screen.png" "$work/below-panel.png"
  compare -fuzz 10% "$work/below-panel-before.png" "$work/below-panel.png" -compose src \
    -highlight-color white -lowlight-color black "$work/changed.png" 2>/dev/null
  box=$(convert "$work/changed.png" -trim -format '%w %h %X %Y' info: 2>/dev/null)
  read -r box_w box_h box_x box_y <<<"$box"
  [ "${box_w:-1}" -ge 40 ] && [ "${box_h:-1}" -ge 40 ] &&
    [ "$(door_pixels_differing "$work/screen.png" "${box_x#+}" "$((${box_y#+} + 32))")" -lt 80 ] 2>/dev/null && break
  box=
done
cp "$work/screen.png" "$artifacts/wayland-only-door.png"
[ -n "$box" ] || fail "no door on the screen without XWayland ($(cat "$work/velmora-wayland.log"))"
kill -0 "$wayland_door_pid" 2>/dev/null || fail "the door ended without XWayland: $(cat "$work/velmora-wayland.log")"

grep -q "$ftp_password" "$work/velmora.log" && fail "the password appeared in the program's output"
echo "wayland door e2e: ok (screenshots in $artifacts)"
