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

# The prefix's ready marker; a new name when the set-up changes, so an older prefix is remade.
VELMORA_WINE_READY=.velmora-ready-2

# Makes the prefix once (wineboot --init takes some seconds); concurrent callers wait for it.
velmora_wine_prefix() {
  [ -f "$WINEPREFIX/$VELMORA_WINE_READY" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 8
    if [ ! -f "$WINEPREFIX/$VELMORA_WINE_READY" ]; then
      rm -rf "$WINEPREFIX"
      "$VELMORA_WINE" wineboot --init </dev/null >/dev/null 2>&1 8>&-
      "$VELMORA_WINESERVER" -w 8>&-
      # IPA Gothic for the Japanese texts, under the names Windows programs ask for.
      velmora_wine_fonts 8>&-
      "$VELMORA_WINESERVER" -w 8>&-
      touch "$WINEPREFIX/$VELMORA_WINE_READY"
    fi
  ) 8>"$WINEPREFIX.lock"
}

# A REG_MULTI_SZ value in .reg syntax: hex(7): and the strings' UTF-16LE bytes, each ended by a
# zero, the list by another.
velmora_reg_multi_sz() {
  local item
  {
    for item in "$@"; do printf '%s\0' "$item"; done
    printf '\0'
  } | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//; s/ /,/g; s/^/hex(7):/'
}

velmora_wine_fonts() {
  local ipa=/usr/share/fonts/opentype/ipafont-gothic
  [ -d "$ipa" ] || return 0
  local reg="$WINEPREFIX/velmora-fonts.reg" link
  # Dialogs and menus draw with Tahoma and "MS Shell Dlg"; Wine's fonts have no Japanese, so those
  # names link to IPA Gothic for the characters they lack (as a Japanese Windows links its own).
  link=$(velmora_reg_multi_sz ipag.ttf,IPAGothic)
  {
    printf 'Windows Registry Editor Version 5.00\n\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
    for name in "MS Gothic" "MS PGothic" "MS UI Gothic" "ＭＳ ゴシック" "ＭＳ Ｐゴシック" "Meiryo" "Meiryo UI" "Yu Gothic UI"; do
      case "$name" in
        *P*|*Ｐ*) printf '"%s"="IPAPGothic"\n' "$name" ;;
        *) printf '"%s"="IPAGothic"\n' "$name" ;;
      esac
    done
    printf '\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\n'
    for name in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "MS UI Gothic" "Segoe UI" "Microsoft Sans Serif" "Arial" \
      "Lucida Sans Unicode"; do
      printf '"%s"=%s\n' "$name" "$link"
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
