#!/usr/bin/env bash
# The door with an account that names files by a pattern with {random} and encodes its addresses:
# the same file dropped twice is stored under two names, and each address on the X clipboard,
# decoded, names the file the server holds.
#   publish_names_e2e.sh VELMORA DRAG_SOURCE ARTIFACT_DIR
set -uo pipefail
velmora=$(realpath "$1") drag_source=$(realpath "$2") artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
mkdir -p "$artifacts"

start_x_session "$work"

mkdir -p "$work/ftproot" "$work/home" "$work/drop"
ftp_password="names-e2e-pw-$$"
start_ftp_server "$work" "$work/ftproot" e2e "$ftp_password"

export VELMORA_HOME="$work/home"
set_ftp_account "$ftp_password" e2e "http://e2e.example/files/" --name-pattern '{stem}-{random}{ext}' --encode-address 1

start_door

printf 'one picture\n' >"$work/drop/写真 1.png"
prefix='http://e2e.example/files/%E5%86%99%E7%9C%9F%201-'
addresses=()
for n in 1 2; do
  drag_onto_door "$work/drop/写真 1.png"
  drag_was_copy
  for i in $(seq 200); do
    [ "$(ls "$work/ftproot" | grep -c '^写真 1-[a-z0-9]\{8\}\.png$')" -eq "$n" ] && break
    sleep 0.1
  done
  [ "$(ls "$work/ftproot" | grep -c '^写真 1-[a-z0-9]\{8\}\.png$')" -eq "$n" ] \
    || fail "drop $n: the server holds: $(ls "$work/ftproot") ($(cat "$work/velmora.log"))"
  for i in $(seq 50); do
    clip=$(xclip -o -selection clipboard 2>/dev/null)
    [[ "$clip" == "$prefix"????????.png && ! " ${addresses[*]:-} " == *" $clip "* ]] && break
    sleep 0.1
  done
  [[ "$clip" =~ ^http://e2e\.example/files/%E5%86%99%E7%9C%9F%201-[a-z0-9]{8}\.png$ ]] \
    || fail "drop $n: clipboard '$clip'"
  addresses+=("$clip")
done
[ "${addresses[0]}" != "${addresses[1]}" ] || fail "the same name twice: ${addresses[0]}"
for address in "${addresses[@]}"; do
  name="写真 1-${address#"$prefix"}"
  cmp -s "$work/drop/写真 1.png" "$work/ftproot/$name" || fail "the address $address names no stored file"
done
ls "$work/ftproot" | grep -q velmora-part && fail "a part file stayed: $(ls "$work/ftproot")"
echo "publish names e2e: ok"
