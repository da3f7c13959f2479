#!/usr/bin/env bash
# Runs a Windows program under Wine in Velmora's own Wine prefix (build/wine, made at the first
# use); ctest's emulator for the windows preset.
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/wine-env.sh"
velmora_wine_prefix
velmora_wine_server
exec "$VELMORA_WINE" "$@"
