#!/usr/bin/env bash
# The Windows installer under Wine, for each folder below: a silent install puts velmora.exe,
# the uninstaller and the uninstall entry in place, the installed program runs, and a silent
# uninstall leaves none of it behind (but the user's configuration folder untouched). With the
# door (--door): velmora-door.exe, its Start-menu entry and its Send To shortcut are installed, the
# installed door starts (its window on a private X server), and the uninstall removes them too.
# The test works in a Wine prefix of its own, on a private Xvfb with openbox.
#   installer_test.sh SETUP.exe VERSION [--door]
set -uo pipefail
setup=$1 version=$2 with_door=${3:-}
root="$(cd "$(dirname "$0")/../../.." && pwd)"
source "$root/tests/windows/e2e/wine_session.sh"

if [ ! -f "$setup" ]; then
  echo "FAIL: $setup is missing (cmake --build --preset windows --target package makes it)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'stop_wine_session; rm -rf "$work"' EXIT
start_wine_session "$work"

# Install folders as Windows names them: the default one, and one chosen with /D that has
# spaces and Japanese in it.
folders=(
  ''
  'C:\ツール\Velmora 試験'
)
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'
failures=0
fail() {
  echo "FAIL [${folder:-default}]: $*" >&2
  failures=$((failures + 1))
}
unix_path() { # C:\a\b -> $WINEPREFIX/drive_c/a/b
  local p=${1#C:\\}
  echo "$WINEPREFIX/drive_c/${p//\\//}"
}
wine_quiet() { "$VELMORA_WINE" "$@" </dev/null 2>/dev/null; }

# The user's configuration folder must survive an uninstall.
appdata="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Velmora"
mkdir -p "$appdata"
printf 'kept\n' >"$appdata/installer-test.txt"

# The door's shortcuts: the Start menu for all users, Send To for the user who installed.
start_menu_link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmora.lnk"
send_to_link="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/SendTo/Velmora.lnk"
# links_to LINK FOLDER   the shortcut names FOLDER\velmora-door.exe: its item list holds every part
#                        of the path (UTF-16 or the ANSI code page; Wine writes them one by one).
links_to() {
  python3 - "$1" "$2\\velmora-door.exe" <<'PY'
import sys
data = open(sys.argv[1], "rb").read().lower()
parts = sys.argv[2].lower().split("\\")[1:]
found = all(any(part.encode(code) in data for code in ("utf-16-le", "cp932")) for part in parts)
sys.exit(0 if found else 1)
PY
}

# The installed door starts with a configuration folder that holds an account (no first run), and
# ends when the window manager closes it. It is started by the Start-menu shortcut, as a user
# would; but Wine finds a shortcut's program by its path in the ANSI code page, where a Japanese
# folder name is lost outside Japanese Windows (Windows uses the item list): that door starts
# from its program file.
door_home="$work/door-home"
mkdir -p "$door_home"
door_starts() {
  local installed=$1 pid i id start
  printf 'secret' | VELMORA_HOME=$(win_path "$door_home") timeout 60 "$VELMORA_WINE" "$installed\\velmora.exe" \
    account set installed --host 127.0.0.1:1 --user someone --password-stdin >"$work/account.log" 2>&1 ||
    { fail "the installed velmora.exe could not write an account: $(cat "$work/account.log")"; return; }
  start=("$installed\\velmora-door.exe")
  if LC_ALL=C grep -q '^[ -~]*$' <<<"$installed"; then
    start=(start /wait 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Velmora.lnk')
  fi
  VELMORA_HOME=$(win_path "$door_home") "$VELMORA_WINE" "${start[@]}" </dev/null >"$work/door.log" 2>&1 &
  pid=$!
  E2E_PIDS+=($pid)
  if id=$(wait_window Velmora 30); then
    pgrep -f -x "${installed//\\/\\\\}\\\\velmora-door.exe *" >/dev/null || fail "the door that started is not $installed\\velmora-door.exe"
    wmctrl -i -c "$id"
  else
    fail "the installed door showed no window ($(cat "$work/door.log"))"
  fi
  for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the installed door did not end when it was closed"
    kill "$pid"
  fi
}

# A copy of the installer at a name without spaces: cmd cannot take a quoted program name
# from Wine, which quotes the whole command line once more.
cp "$setup" "$WINEPREFIX/drive_c/windows/temp/velmora-setup-test.exe"
setup_win='C:\windows\temp\velmora-setup-test.exe'
for folder in "${folders[@]}"; do
  installed=${folder:-'C:\Program Files\Velmora'}
  dir=$(unix_path "$installed")
  # Nothing from an earlier run may pass for this one's work.
  rm -rf "$dir"
  wine_quiet reg delete "$key" /f >/dev/null
  if [ -z "$folder" ]; then
    wine_quiet cmd /c "$setup_win /S"
  else
    # /D comes last and unquoted, spaces included: through cmd, which passes the line as it is
    # (Wine would quote an argument with spaces).
    wine_quiet cmd /c "$setup_win /S /D=$folder"
  fi
  status=$?
  [ $status -eq 0 ] || fail "the silent install ended with $status"
  for file in velmora.exe uninstall.exe copyright.txt; do
    [ -f "$dir/$file" ] || fail "$installed\\$file was not installed"
  done
  shown=$(wine_quiet "$installed\\velmora.exe" --version | tr -d '\r')
  [ "$shown" = "velmora $version" ] || fail "the installed velmora.exe --version printed '$shown'"
  wine_quiet reg query "$key" /v UninstallString >/dev/null || fail "no uninstall entry in the registry"
  if [ -n "$with_door" ]; then
    [ -f "$dir/velmora-door.exe" ] || fail "$installed\\velmora-door.exe was not installed"
    [ -f "$start_menu_link" ] || fail "no Start-menu entry $start_menu_link"
    [ -f "$send_to_link" ] || fail "no Send To shortcut $send_to_link"
    for link in "$start_menu_link" "$send_to_link"; do
      [ -f "$link" ] && ! links_to "$link" "$installed" && fail "$link does not start $installed\\velmora-door.exe"
    done
    door_starts "$installed"
  fi

  # The uninstaller copies itself away and returns at once; the copy removes the folder.
  wine_quiet "$installed\\uninstall.exe" /S
  for _ in $(seq 1 240); do
    [ -e "$dir" ] || break
    sleep 0.5
  done
  if [ -e "$dir" ]; then
    fail "the silent uninstall left $installed behind: $(ls -A "$dir" | tr '\n' ' ')"
  fi
  if wine_quiet reg query "$key" >/dev/null; then
    fail "the uninstall entry is still in the registry"
  fi
  for link in "$start_menu_link" "$send_to_link"; do
    [ -e "$link" ] && fail "the uninstall left $link behind"
  done
done

[ -f "$appdata/installer-test.txt" ] || fail "the uninstall removed the user's configuration folder"
if [ $failures -ne 0 ]; then
  exit 1
fi
echo "installer: installed, ran and uninstalled silently in ${#folders[@]} folders"
