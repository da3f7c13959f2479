#!/usr/bin/env bash
# Runs ctest for Windows programs under Wine: a persistent wineserver and one finished program
# first (otherwise Wine's background services keep ctest's output pipes open and every test waits
# for them to end), the wineserver stopped afterwards. Exits with ctest's status.
#   scripts/wine-ctest.sh [CTEST ARGUMENTS...]      e.g. --preset windows -R Cipher
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/wine-env.sh"
velmora_wine_prefix || { echo "wine-ctest: the Wine prefix $WINEPREFIX could not be made" >&2; exit 1; }

"$VELMORA_WINESERVER" -p </dev/null >/dev/null 2>&1
"$VELMORA_WINE" cmd /c exit </dev/null >/dev/null 2>&1
trap '"$VELMORA_WINESERVER" -k 2>/dev/null; "$VELMORA_WINESERVER" -w 2>/dev/null' EXIT
cd "$root"
ctest "$@"
