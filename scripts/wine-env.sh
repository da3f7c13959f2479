# Sourced by the Wine scripts (with $root set to the source tree): the Wine programs, the prefix
# and its one-time set-up.
# Wine 8 from Debian, called directly (the wine64 wrapper in /usr/bin only adds a check).
: "${root:?the source tree}"
VELMORA_WINE=/usr/lib/wine/wine64
VELMORA_WINESERVER=/usr/lib/wine/wineserver64
[ -x "$VELMORA_WINESERVER" ] || VELMORA_WINESERVER=/usr/lib/wine/wineserver
# Our own prefix, never one the user's WINEPREFIX names (the tests install and remove programs).
export WINEPREFIX="${VELMORA_WINEPREFIX:-$root/build/wine}"
export WINEARCH=win64
# Wine's own messages would mix with the programs' output.
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers at the first start (nothing of .NET or HTML is needed).
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Makes the prefix once (wineboot --init takes some seconds); concurrent callers wait for it.
velmora_wine_prefix() {
  [ -f "$WINEPREFIX/.velmora-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 8
    if [ ! -f "$WINEPREFIX/.velmora-ready" ]; then
      rm -rf "$WINEPREFIX"
      "$VELMORA_WINE" wineboot --init </dev/null >/dev/null 2>&1 8>&-
      "$VELMORA_WINESERVER" -w 8>&-
      # IPA Gothic for the Japanese texts, under the names Windows programs ask for.
      velmora_wine_fonts 8>&-
      "$VELMORA_WINESERVER" -w 8>&-
      touch "$WINEPREFIX/.velmora-ready"
    fi
  ) 8>"$WINEPREFIX.lock"
}

velmora_wine_fonts() {
  local ipa=/usr/share/fonts/opentype/ipafont-gothic
  [ -d "$ipa" ] || return 0
  local reg="$WINEPREFIX/velmora-fonts.reg"
  {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
    for name in "MS Gothic" "MS PGothic" "MS UI Gothic" "ＭＳ ゴシック" "ＭＳ Ｐゴシック" "Meiryo" "Meiryo UI" "Yu Gothic UI"; do
      case "$name" in
        *P*|*Ｐ*) printf '"%s"="IPAPGothic"\n' "$name" ;;
        *) printf '"%s"="IPAGothic"\n' "$name" ;;
      esac
    done
  } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
  "$VELMORA_WINE" regedit /S "$reg" >/dev/null 2>&1 || true
}

# Makes sure a wineserver runs for the prefix before a program does. A wineserver started by this
# function, and Wine's background services that the first program starts, get /dev/null for
# their output: started by a program of ctest they would keep ctest's pipes open, and ctest would
# wait for them long after the program ended. One caller at a time; -p with a number keeps the
# server that many seconds after the last program (scripts/wine-ctest.sh keeps it for the run).
velmora_wine_server() {
  (
    flock 8
    # The lock is not handed down: the server and the services outlive this call.
    if "$VELMORA_WINESERVER" -p30 </dev/null >/dev/null 2>&1 8>&-; then
      "$VELMORA_WINE" cmd /c exit </dev/null >/dev/null 2>&1 8>&-
    fi
    true
  ) 8>"$WINEPREFIX.server.lock"
}
