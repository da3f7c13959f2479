#!/usr/bin/env bash
# Paste to publish under a real X server and window manager: what another program put on the X
# clipboard is published by the door's menu item and by Ctrl+V on the active door, to a real FTP
# server, its address on the clipboard; a clipboard with nothing usable sends nothing and the
# door says so; no file made for a paste is left behind.
#   paste_e2e.sh VELMORA ARTIFACT_DIR
# A pasted PNG is published byte for byte as the other program offered it (no re-encoding).
set -uo pipefail
velmora=$(realpath "$1") artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
mkdir -p "$artifacts"
rm -f "$artifacts"/paste-*.png

start_x_session "$work"

mkdir -p "$work/ftproot" "$work/home" "$work/files"
ftp_password="paste-e2e-pw-$$"
start_ftp_server "$work" "$work/ftproot" e2e "$ftp_password"
url=http://e2e.example/files/

export VELMORA_HOME="$work/home"
set_ftp_account "$ftp_password" e2e "$url"

start_door

# Another program owns the clipboard with FILE offered as TYPE, as a screenshot tool does.
offer() {
  local type=$1 file=$2
  xclip -selection clipboard -t "$type" -i "$file" || fail "xclip could not take the clipboard"
  for i in $(seq 50); do
    xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx "$type" && return 0
    sleep 0.1
  done
  fail "the clipboard does not offer $type"
}

# The door's menu item by its accelerator.
paste_by_menu() {
  xdotool mousemove --window "$door" 20 20 click 3
  sleep 0.5
  xdotool key p
}

paste_by_keys() {
  keys_to "$door" ctrl+v
}

# Waits for a file on the server with exactly the bytes of FILE; prints its name.
stored_as() {
  local file=$1 i f
  for i in $(seq 200); do
    for f in "$work/ftproot"/*; do
      [ -f "$f" ] && cmp -s "$file" "$f" && { basename "$f"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

no_paste_folder_left() {
  local left
  left=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'velmora-paste-*')
  [ -z "$left" ] || fail "left behind after the upload: $left $(find "$left" 2>/dev/null)"
}

# A visible tooltip window of the door's process (shown by itself, without hovering).
tooltip_shown() {
  local i id
  for i in $(seq 100); do
    for id in $(xdotool search --onlyvisible --pid "$door_pid" 2>/dev/null); do
      xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && return 0
    done
    sleep 0.1
  done
  return 1
}

# The menu with its new item, for a look.
xdotool mousemove --window "$door" 20 20 click 3
sleep 0.6
shot "$work/screen.png"
convert "$work/screen.png" -crop 640x240+452+324 +repage "$artifacts/paste-menu.png"
xdotool key Escape
sleep 0.3

echo "== an empty clipboard: nobody owns it yet"
paste_by_keys
tooltip_shown || fail "the door said nothing about an empty clipboard"
shot "$work/screen.png"
convert "$work/screen.png" -crop 1024x140+0+320 +repage "$artifacts/paste-empty.png"
[ -z "$(ls "$work/ftproot")" ] || fail "something was sent: $(ls "$work/ftproot")"
no_paste_folder_left

echo "== an image by the menu item"
convert -size 64x48 gradient:orange-navy -depth 8 "$work/first.png" || fail "convert"
offer image/png "$work/first.png"
paste_by_menu
name=$(stored_as "$work/first.png") || fail "the pasted image is not on the server: $(ls "$work/ftproot") $(cat "$work/velmora.log")"
[[ $name =~ ^clip-[0-9]{8}-[0-9]{6}\.png$ ]] || fail "stored as '$name'"
clipboard_is "$url$name" || fail "the image's address is not on the clipboard"
no_paste_folder_left
shot "$work/screen.png"
convert "$work/screen.png" -crop 120x120+452+324 +repage "$artifacts/paste-after-image.png"

echo "== an image by Ctrl+V on the active door"
sleep 1 # another second, so another name
convert -size 50x30 plasma:fractal -depth 8 "$work/second.png" || fail "convert"
offer image/png "$work/second.png"
paste_by_keys
name2=$(stored_as "$work/second.png") || fail "the image pasted by Ctrl+V is not on the server: $(ls "$work/ftproot")"
[[ $name2 =~ ^clip-[0-9]{8}-[0-9]{6}\.png$ ]] || fail "stored as '$name2'"
clipboard_is "$url$name2" || fail "the second image's address is not on the clipboard"
no_paste_folder_left

echo "== text by Ctrl+V"
printf '貼り付けたメモ\nzweite Zeile\n' >"$work/memo.txt"
offer UTF8_STRING "$work/memo.txt"
paste_by_keys
name3=$(stored_as "$work/memo.txt") || fail "the pasted text is not on the server: $(ls "$work/ftproot")"
[[ $name3 =~ ^clip-[0-9]{8}-[0-9]{6}\.txt$ ]] || fail "stored as '$name3'"
clipboard_is "$url$name3" || fail "the text's address is not on the clipboard"
no_paste_folder_left

before=$(ls "$work/ftproot" | LC_ALL=C sort)
echo "== nothing usable: another kind of data, then a web address instead of files"
printf 'opaque' >"$work/opaque.bin"
offer application/x-velmora-test "$work/opaque.bin"
paste_by_keys
tooltip_shown || fail "the door said nothing about an unusable clipboard"
shot "$work/screen.png"
convert "$work/screen.png" -crop 1024x140+0+320 +repage "$artifacts/paste-nothing-usable.png"
printf 'https://example.jp/x.png\r\n' >"$work/web.uri"
offer text/uri-list "$work/web.uri"
xdotool mousemove 100 100 # away, so the first tooltip goes
sleep 0.5
paste_by_menu
tooltip_shown || fail "the door said nothing about a web address"
no_paste_folder_left

echo "== a file list"
printf 'first file\n' >"$work/files/first.txt"
head -c 300000 /dev/urandom >"$work/files/second file.bin"
printf 'file://%s\r\nfile://%s\r\n' "$work/files/first.txt" "${work// /%20}/files/second%20file.bin" >"$work/files.uri"
offer text/uri-list "$work/files.uri"
paste_by_menu
for i in $(seq 200); do
  cmp -s "$work/files/first.txt" "$work/ftproot/first.txt" &&
    cmp -s "$work/files/second file.bin" "$work/ftproot/second file.bin" && break
  sleep 0.1
done
cmp "$work/files/first.txt" "$work/ftproot/first.txt" || fail "first.txt not on the server"
cmp "$work/files/second file.bin" "$work/ftproot/second file.bin" || fail "second file.bin not on the server"
clipboard_is "${url}first.txt"$'\n'"${url}second file.bin" || fail "the file list's addresses are not on the clipboard"
[ -f "$work/files/first.txt" ] && [ -f "$work/files/second file.bin" ] || fail "a pasted file left its folder"

# The unusable pastes sent nothing: the server holds the two images, the text and the two files.
after=$(ls "$work/ftproot" | LC_ALL=C sort)
expected=$(printf '%s\n' $before first.txt "second file.bin" | LC_ALL=C sort)
[ "$after" = "$expected" ] || fail "on the server: '$after', expected '$expected'"
no_paste_folder_left
grep -q "$ftp_password" "$work/velmora.log" && fail "the password appeared in the program's output"
echo "paste e2e: ok (screenshots in $artifacts)"
