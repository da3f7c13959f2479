#!/usr/bin/env bash
# A failed drop under a real X server: a refused login on a real FTP server shows no box, draws
# the red mark over the door and shows the reason at the door at once, without hovering.
#   failure_mark_e2e.sh VELMORA DRAG_SOURCE ARTIFACT_DIR
set -uo pipefail
velmora=$(realpath "$1") drag_source=$(realpath "$2") artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
mkdir -p "$artifacts"
rm -f "$artifacts"/door-failure-*.png

start_x_session "$work"

mkdir -p "$work/ftproot" "$work/home" "$work/drop"
ftp_password="failure-e2e-pw-$$"
start_ftp_server "$work" "$work/ftproot" e2e "$ftp_password"

export VELMORA_HOME="$work/home"
set_ftp_account "not-the-password" e2e "http://e2e.example/files/"

start_door

# Red pixels in the door's area of a screenshot.
red_in_door() {
  import -window root "$1" || fail "screenshot $1"
  convert "$1" -crop 40x40+492+364 +repage -fx '(r>0.7 && g<0.3 && b<0.3) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:
}
before=$(red_in_door "$work/before.png")
[ "$before" = 0 ] || fail "red on the door before any drop: $before pixels"

printf 'refused\n' >"$work/drop/a.txt"
drag_onto_door "$work/drop/a.txt"
drag_was_copy

# The tooltip appears by itself: a visible tooltip window of the door's process.
tip=
for i in $(seq 200); do
  for id in $(xdotool search --onlyvisible --pid "$door_pid" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && tip=$id
  done
  [ -n "$tip" ] && break
  sleep 0.1
done
[ -n "$tip" ] || fail "no tooltip appeared after the failed drop ($(cat "$work/velmora.log"))"
red=$(red_in_door "$work/failed.png")
[ "$red" -gt 40 ] || fail "no red mark on the door: $red red pixels"
# The door and the band below it, where the reason is shown.
convert "$work/failed.png" -crop 1024x140+0+320 +repage "$artifacts/door-failure-mark.png"
# The whole screen too: no box appeared, only the door and its tooltip.
cp "$work/failed.png" "$artifacts/door-failure-screen.png"
xdotool search --onlyvisible --name '^Velmora$' | grep -vx "$door" && fail "a box appeared"
[ -e "$work/ftproot/a.txt" ] && fail "the file was stored although the login was refused"
grep -q "$ftp_password" "$work/velmora.log" && fail "the password appeared in the program's output"
echo "failure mark e2e: ok (screenshots in $artifacts)"
