#!/usr/bin/env bash
# Whole program, first run: with an empty program folder the notice and the first-account dialog
# appear; closing the dialog by its frame ends the program without a door, a settings file or an
# account folder; answering it with the keyboard leads to the door with the new account, whose
# menu opens the account list. A screenshot of every dialog is kept in SHOTS_DIR.
# Usage: first_run.sh VELMORA_EXECUTABLE SHOTS_DIR
set -uo pipefail
exe=$1
shots=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
mkdir -p "$shots"
start_x_session "$work"

# Starts the program with an empty home; sets $app to its process id.
start_velmora() {
  export VELMORA_HOME="$1"
  mkdir -p "$VELMORA_HOME"
  "$exe" >"$work/velmora.log" 2>&1 &
  app=$!
  E2E_PIDS+=($app)
}

# Waits up to 10 s for the program to end; sets $status to its exit status. (Not run in a
# command substitution: only this shell, its parent, can wait for it.)
wait_exit() {
  local i
  for i in $(seq 100); do
    kill -0 "$app" 2>/dev/null || { wait "$app"; status=$?; return 0; }
    sleep 0.1
  done
  status=timeout
}

# The frame of a dialog. A fixed-size one asks for its decorations itself (_MOTIF_WM_HINTS:
# flags, functions, decorations), without minimise (0x20) and maximise (0x40) buttons, cannot be
# maximised, and can be closed. (openbox still offers to minimise any window: it ignores that
# part of the hints by its own choice.) The resizable account list can be resized and maximised.
frame_offers() {
  local id=$1 name=$2 kind=$3 hints flags decorations actions
  hints=$(xprop -id "$id" _MOTIF_WM_HINTS | sed -n 's/.*= //p')
  flags=$(cut -d, -f1 <<<"$hints") decorations=$(cut -d, -f3 <<<"$hints")
  actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
  grep -q _NET_WM_ACTION_CLOSE <<<"$actions" || fail "$name cannot be closed by its frame: $actions"
  if [ "$kind" = fixed ]; then
    [ -n "$hints" ] && (((flags & 2) && !(decorations & 0x60))) ||
      fail "$name asks for minimise or maximise buttons: $hints"
    grep -q -E 'MAXIMIZE|ACTION_RESIZE' <<<"$actions" && fail "$name can be resized or maximised: $actions"
  else
    grep -q _NET_WM_ACTION_RESIZE <<<"$actions" || fail "$name cannot be resized: $actions"
  fi
  return 0
}

echo "== first run closed by the dialog's frame"
start_velmora "$work/home-cancel"
# Before the door exists, the only window titled "Velmora" is the first-run notice.
id=$(wait_window Velmora) || fail "no first-run notice"
keys_to "$id" Return
gone_window Velmora || fail "notice did not close"
wait_window "サーバーアカウントの追加" >/dev/null || fail "no first-account dialog"
wmctrl -c "サーバーアカウントの追加" || fail "wmctrl -c"
wait_exit
[ "$status" = 0 ] || fail "program did not end after the first run was cancelled (status $status)"
[ ! -e "$work/home-cancel/settings.ini" ] || fail "settings file written after a cancelled first run"
[ ! -e "$work/home-cancel/Server" ] || fail "account folder left after a cancelled first run"

echo "== first run answered with the keyboard"
start_velmora "$work/home"
id=$(wait_window Velmora) || fail "no first-run notice"
shot "$shots/first-run-notice.png"
frame_offers "$id" "the first-run notice" fixed
keys_to "$id" Return
gone_window Velmora || fail "notice did not close"
id=$(wait_window "サーバーアカウントの追加") || fail "no first-account dialog"
shot "$shots/first-account-dialog.png"
frame_offers "$id" "the first-account dialog" fixed
# Enter in a field must not close the dialog.
keys_to "$id" alt+h ctrl+a
xdotool type --delay 60 "127.0.0.1:2121"
xdotool key Return
sleep 0.5
xdotool search --onlyvisible --name "^サーバーアカウントの追加\$" >/dev/null || fail "Enter closed the dialog"
keys_to "$id" alt+a
door=$(wait_window Velmora) || fail "the door did not appear"
read -r width height < <(xwininfo -id "$door" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
[ "$width x $height" = "40 x 40" ] || fail "door is $width x $height"
shot "$shots/door.png"
account="$work/home/Server/ぼくのサーバー.ini"
[ -f "$account" ] || fail "first account not written"
grep -q $'^host=127.0.0.1:2121\r$' "$account" || fail "host not saved as typed"

echo "== the door's menu opens the account list"
xdotool mousemove --window "$door" 20 20 click 3
sleep 0.5
xdotool key Down Down Return
list=$(wait_window "アカウントリスト") || fail "no account list dialog"
shot "$shots/account-list.png"
frame_offers "$list" "the account list" resizable
keys_to "$list" alt+e
edit=$(wait_window "アカウントの編集") || fail "no edit dialog"
shot "$shots/account-edit.png"
frame_offers "$edit" "the edit dialog" fixed
keys_to "$edit" Escape
gone_window "アカウントの編集" || fail "Escape did not close the edit dialog"
keys_to "$list" alt+n
new=$(wait_window "アカウントリストに追加") || fail "no new-account dialog"
shot "$shots/account-new.png"
keys_to "$new" Escape
keys_to "$list" alt+d
confirm=$(wait_window "確認") || fail "no confirmation box"
shot "$shots/delete-confirm.png"
frame_offers "$confirm" "the confirmation box" fixed
keys_to "$confirm" Escape
[ -f "$account" ] || fail "キャンセル deleted the account"
keys_to "$list" Escape
gone_window "アカウントリスト" || fail "Escape did not close the account list"

echo "== ending from the menu writes the settings"
xdotool mousemove --window "$door" 20 20 click 3
sleep 0.5
xdotool key Up Return
wait_exit
[ "$status" = 0 ] || fail "program did not end from its menu (status $status)"
settings="$work/home/settings.ini"
[ -f "$settings" ] || fail "no settings file at close"
iconv -f CP932 -t UTF-8 "$settings" | grep -q $'^CurrentServer=ぼくのサーバー\r$' ||
  fail "CurrentServer not written: $(iconv -f CP932 -t UTF-8 "$settings")"
echo "PASS (screenshots in $shots)"
