# Sourced by the Wine scripts: the Wine programs, the prefix and its one-time set-up.
# Wine 8 from Debian, called directly (the wine64 wrapper in /usr/bin only adds a check).
VELMORA_WINE=/usr/lib/wine/wine64
VELMORA_WINESERVER=/usr/lib/wine/wineserver64
[ -x "$VELMORA_WINESERVER" ] || VELMORA_WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX="${WINEPREFIX:-$root/build/wine}"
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
      "$VELMORA_WINE" wineboot --init >/dev/null 2>&1
      "$VELMORA_WINESERVER" -w
      # IPA Gothic for the Japanese texts, under the names Windows programs ask for.
      velmora_wine_fonts
      "$VELMORA_WINESERVER" -w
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
