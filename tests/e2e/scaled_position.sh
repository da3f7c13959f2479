#!/usr/bin/env bash
# On a scaled screen (QT_SCALE_FACTOR=2) the door comes back where it was closed: the position the
# settings keep is in the pixels the door is placed by, whatever scale the screen has; starting
# and closing it again moves nothing. Real X server and window manager; closed as openbox closes.
#   scaled_position.sh VELMORA
set -uo pipefail
velmora=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
start_x_session "$work"

export VELMORA_HOME="$work/home"
mkdir -p "$VELMORA_HOME"
printf 'pw' | "$velmora" account set scaled --host 127.0.0.1 --user u --password-stdin \
  --dir / --url http://e2e.example/ >"$work/account.log" 2>&1 || fail "account: $(cat "$work/account.log")"
printf '[General]\r\nWindowLeft=100\r\nWindowTop=120\r\n' >"$VELMORA_HOME/settings.ini"

setting() { tr -d '\r' <"$VELMORA_HOME/settings.ini" | sed -n "s/^$1=//p"; }

for round in 1 2 3; do
  (cd "$(dirname "$velmora")" && QT_SCALE_FACTOR=2 exec "$velmora") >"$work/velmora.log" 2>&1 &
  door_pid=$!
  E2E_PIDS+=($door_pid)
  door=$(wait_window Velmora 20) || fail "round $round: the door did not appear ($(cat "$work/velmora.log"))"
  sleep 0.5
  geometry=$(xwininfo -id "$door" | sed -n 's/.*Absolute upper-left \([XY]\): *//p' | tr '\n' ' ')
  # Scale 2: the stored logical 100, 120 is 200, 240 on the screen.
  [ "$geometry" = "200 240 " ] || fail "round $round: the door is at $geometry on the screen, not 200 240"
  wmctrl -c Velmora || fail "wmctrl -c"
  for i in $(seq 100); do kill -0 "$door_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$door_pid" 2>/dev/null && fail "round $round: the door did not close"
  [ "$(setting WindowLeft),$(setting WindowTop)" = "100,120" ] ||
    fail "round $round: the settings keep $(setting WindowLeft),$(setting WindowTop) instead of 100,120"
done
echo "the door stays at 100,120 (200,240 on a screen scaled by 2) over three starts"
