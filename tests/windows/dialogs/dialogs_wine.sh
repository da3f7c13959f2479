#!/usr/bin/env bash
# The door's dialogs under Wine on a private X display, each opened on its own by dialog_show.exe
# and answered with the keyboard as a user would (the same keys as the Linux first-run test):
# the first run given up by the frame and answered (Enter in a field does not close the form, the
# account written as typed, read back by velmora.exe), the account list's edit, new and delete
# with its confirmation, the advanced settings refusing a bad pattern, the certificate and host
# key questions (Alt+T trusts, Alt+N takes the certificate's name; Enter and Escape do not), the
# about box and the error box. A screenshot of each is kept in SHOTS_DIR.
#   dialogs_wine.sh DIALOG_SHOW VELMORA SHOTS_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/wine_session.sh"

[ $# -eq 3 ] || fail "usage: dialogs_wine.sh DIALOG_SHOW VELMORA SHOTS_DIR"
show_exe=$1 velmora_exe=$2 shots=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-dialogs-XXXXXX")
trap 'stop_wine_session; rm -rf "$work"' EXIT
mkdir -p "$shots"
start_wine_session "$work"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# Opens one dialog with the configuration folder $work/$1; sets $app to its process id and keeps
# what it prints in $out.
open_dialog() {
  local home=$1 dialog=$2
  mkdir -p "$work/$home"
  out="$work/$dialog.out"
  VELMORA_HOME="$(win_path "$work/$home")" wine_exe "$show_exe" "$dialog" >"$out" 2>"$work/$dialog.err" </dev/null &
  app=$!
  E2E_PIDS+=($app)
}

# Waits up to 60 s for dialog_show to end and checks what it printed.
closed_with() {
  local expected=$1 i
  for i in $(seq 600); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && fail "the dialog did not close (expected '$expected')"
  wait "$app" || fail "dialog_show failed: $(cat "$work"/*.err)"
  # Windows ends the lines in CR LF.
  tr -d '\r' <"$out" | grep -qxF -- "$expected" || fail "expected '$expected', got '$(cat "$out")'"
}

# The first window whose title is $1, waited for as long as Wine may take to start.
window() { wait_window "$1" 60 || fail "no window '$1'"; }

# velmora.exe account show NAME with the configuration folder $work/$1.
account_show() {
  local home=$1
  shift
  VELMORA_HOME="$(win_path "$work/$home")" timeout 60 "$VELMORA_WINE" "$velmora_exe" account show "$@" 2>&1 </dev/null | tr -d '\r'
}

echo "== first run given up by the form's frame"
open_dialog cancel first-run
id=$(window Velmora)
keys_to "$id" Return
window "サーバーアカウントの追加" >/dev/null
wmctrl -c "サーバーアカウントの追加" || fail "wmctrl -c"
closed_with "first-run=0"
[ ! -e "$work/cancel/Server" ] || fail "account folder left after a cancelled first run"

echo "== first run answered with the keyboard"
open_dialog home first-run
id=$(window Velmora)
shot "$shots/first-run-notice.png"
keys_to "$id" Return
id=$(window "サーバーアカウントの追加")
shot "$shots/first-account-dialog.png"
# Enter in a field must not close the form.
keys_to "$id" alt+h ctrl+a
xdotool type --delay 60 "127.0.0.1:2121"
xdotool key Return
sleep 1
xdotool search --onlyvisible --name "^サーバーアカウントの追加\$" >/dev/null || fail "Enter closed the form"
keys_to "$id" alt+u ctrl+a
xdotool type --delay 60 "wine-user"
keys_to "$id" alt+p
xdotool type --delay 60 "Pass-9x"
keys_to "$id" alt+a
closed_with "first-run=1"
shown=$(account_show home "ぼくのサーバー") || fail "velmora account show: $shown"
for line in "host: 127.0.0.1:2121" "user: wine-user" "password: ********" "dir: /public_html/tmp/" \
  "url: http://www.example.com/tmp/" "passive: no" "protocol: FTP"; do
  grep -qxF -- "$line" <<<"$shown" || fail "account not written as typed: no '$line' in: $shown"
done
account_show home --show-password "ぼくのサーバー" | grep -qxF -- "password: Pass-9x" || fail "the password was not written as typed"
grep -q "Pass-9x\|wine-user" "$work/home/Server/"*.ini && fail "credentials stored in the clear"

echo "== the account list"
open_dialog home account-list
list=$(window "アカウントリスト")
shot "$shots/account-list.png"
keys_to "$list" alt+e
edit=$(window "アカウントの編集")
shot "$shots/account-edit.png"
keys_to "$edit" alt+v
advanced=$(window "詳細設定")
shot "$shots/advanced.png"
keys_to "$advanced" alt+n ctrl+a
xdotool type --delay 60 "{nope}"
keys_to "$advanced" alt+o
box=$(window Velmora)
shot "$shots/advanced-refused.png"
keys_to "$box" Return
gone_window Velmora || fail "the error box did not close"
xdotool search --onlyvisible --name "^詳細設定\$" >/dev/null || fail "a refused pattern closed the advanced settings"
keys_to "$advanced" alt+n ctrl+a
xdotool type --delay 60 "{stem}-{date}{ext}"
keys_to "$advanced" alt+o
gone_window "詳細設定" || fail "OK did not close the advanced settings"
keys_to "$edit" Escape
gone_window "アカウントの編集" || fail "Escape did not close the edit form"
account_show home "ぼくのサーバー" | grep -qxF -- "name pattern: " || fail "a cancelled edit wrote the pattern"
keys_to "$list" alt+e
edit=$(window "アカウントの編集")
keys_to "$edit" alt+v
advanced=$(window "詳細設定")
keys_to "$advanced" alt+n ctrl+a
xdotool type --delay 60 "{stem}-{date}{ext}"
keys_to "$advanced" alt+o
gone_window "詳細設定" || fail "OK did not close the advanced settings"
keys_to "$edit" alt+a
gone_window "アカウントの編集" || fail "変更(&A) did not close the edit form"
shown=$(account_show home "ぼくのサーバー")
grep -qxF -- "name pattern: {stem}-{date}{ext}" <<<"$shown" || fail "the pattern was not saved: $shown"
grep -qxF -- "host: 127.0.0.1:2121" <<<"$shown" || fail "the edit lost the host"
keys_to "$list" alt+n
new=$(window "アカウントリストに追加")
shot "$shots/account-new.png"
keys_to "$new" Escape
gone_window "アカウントリストに追加" || fail "Escape did not close the new-account form"
keys_to "$list" alt+d
confirm=$(window "確認")
shot "$shots/delete-confirm.png"
keys_to "$confirm" Escape
gone_window "確認" || fail "Escape did not close the confirmation"
[ -n "$(ls "$work/home/Server/")" ] || fail "キャンセル deleted the account"
keys_to "$list" alt+d
confirm=$(window "確認")
keys_to "$confirm" Return
gone_window "確認" || fail "Enter did not answer the confirmation"
sleep 0.5
[ -z "$(ls "$work/home/Server/")" ] || fail "OK did not delete the account"
keys_to "$list" Escape
closed_with "closed"

echo "== the trust questions"
for case in "certificate alt+t trusted=1 answer=1 value=3F:9A:0C:11:D2:4B:7E:88:A1:05:6C:CE:20:9B:34:F7:55:E0:1D:8A:C3:72:49:BE:0F:66:D8:13:A7:2C:94:5B" \
  "certificate-name alt+n trusted=1 answer=0 value=sv1234.hosting.example" \
  "certificate-changed Return trusted=0 answer=0 value=" \
  "certificate Escape trusted=0 answer=0 value=" \
  "host-key alt+t trusted=1" "host-key-changed Return trusted=0" "host-key Escape trusted=0"; do
  read -r dialog key expected <<<"$case"
  open_dialog trust "$dialog"
  case $dialog in
    certificate*) title="サーバー証明書の確認" ;;
    host-key-changed) title="ホスト鍵が変わっています" ;;
    *) title="ホスト鍵の確認" ;;
  esac
  id=$(window "$title")
  [ -e "$shots/$dialog.png" ] || shot "$shots/$dialog.png"
  keys_to "$id" "$key"
  closed_with "$expected"
done

# Fails when the window $1 ($2 in the message) lies over the door's stand-in.
clear_of_door() {
  local id=$1 what=$2 door
  door=$(window door-stand-in)
  eval "$(xdotool getwindowgeometry --shell "$door" | sed 's/^/D_/')"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  ((X + WIDTH <= D_X || D_X + D_WIDTH <= X || Y + HEIGHT <= D_Y || D_Y + D_HEIGHT <= Y)) ||
    fail "$what (${WIDTH}x$HEIGHT+$X+$Y) lies under the door (+$D_X+$D_Y)"
}

echo "== beside the door"
# The door stands where each dialog would otherwise appear: over the form's designed place, and
# in the middle of the screen (the about box and the error box are centred over the door).
export DIALOG_SHOW_DOOR=300,400
open_dialog home account-list
list=$(window "アカウントリスト")
clear_of_door "$list" "the account list"
keys_to "$list" alt+n
edit=$(window "アカウントリストに追加")
clear_of_door "$edit" "the account form"
keys_to "$edit" Escape
gone_window "アカウントリストに追加" || fail "Escape did not close the account form"
keys_to "$list" Escape
closed_with "closed"
export DIALOG_SHOW_DOOR=492,364
for dialog in about error host-key; do
  open_dialog trust "$dialog"
  case $dialog in
    about) title="バージョン情報" ;;
    error) title=Velmora ;;
    host-key) title="ホスト鍵の確認" ;;
  esac
  id=$(window "$title")
  clear_of_door "$id" "the $dialog dialog"
  keys_to "$id" Escape
  closed_with "$([ "$dialog" = host-key ] && echo trusted=0 || echo closed)"
done
unset DIALOG_SHOW_DOOR

echo "== the about box and the error box"
open_dialog trust about
id=$(window "バージョン情報")
shot "$shots/about.png"
keys_to "$id" Escape
closed_with "closed"
open_dialog trust error
id=$(window Velmora)
shot "$shots/error.png"
keys_to "$id" Return
closed_with "closed"
echo "PASS (screenshots in $shots)"
