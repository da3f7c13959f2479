#!/usr/bin/env bash
# The Windows installer under Wine, for each folder below: a silent install puts velmora.exe,
# the uninstaller and the uninstall entry in place, the installed program runs, and a silent
# uninstall leaves none of it behind (but the user's configuration folder untouched).
#   installer_test.sh SETUP.exe VERSION
set -uo pipefail
setup=$1 version=$2
root="$(cd "$(dirname "$0")/../../.." && pwd)"
. "$root/scripts/wine-env.sh"
velmora_wine_prefix

if [ ! -f "$setup" ]; then
  echo "FAIL: $setup is missing (cmake --build --preset windows --target package makes it)" >&2
  exit 1
fi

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
done

[ -f "$appdata/installer-test.txt" ] || fail "the uninstall removed the user's configuration folder"
# Only what this test put there: other tests may use the folder at the same time.
rm -f "$appdata/installer-test.txt" "$WINEPREFIX/drive_c/windows/temp/velmora-setup-test.exe"
rmdir "$appdata" 2>/dev/null || true
if [ $failures -ne 0 ]; then
  exit 1
fi
echo "installer: installed, ran and uninstalled silently in ${#folders[@]} folders"
