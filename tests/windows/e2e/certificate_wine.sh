#!/usr/bin/env bash
# The Windows door under Wine against an FTP server with a self-signed certificate: a real drop,
# the certificate question (screenshot), Alt+T trusts it, the same drop goes through (file on the
# server, address on the clipboard) and the account keeps the certificate's fingerprint.
#   certificate_wine.sh VELMORA_DOOR_EXE VELMORA_EXE DRAG_SOURCE SHOTS_DIR
set -uo pipefail
door_exe=$1 velmora_exe=$2 drag_source=$3 shots=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_session.sh"
require_drag_source

work=$(mktemp -d)
trap 'stop_wine_session; rm -rf "$work"' EXIT
mkdir -p "$shots"
rm -f "$shots"/certificate-*.png
question="サーバー証明書の確認"
start_wine_session "$work"

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/nas.key" \
  -out "$work/nas.pem" -days 2 -subj /CN=nas.local -addext "subjectAltName=DNS:nas.local,IP:127.0.0.1" \
  >"$work/openssl.log" 2>&1 || fail "openssl: $(cat "$work/openssl.log")"
fingerprint=$(openssl x509 -noout -fingerprint -sha256 -in "$work/nas.pem" | sed 's/^.*=//')
mkdir -p "$work/ftproot" "$work/drop"
ftp_user=e2e
ftp_password="wine-cert-pw-$$"
start_ftp_server "$work" "$work/ftproot" "$ftp_user" "$ftp_password" --cert "$work/nas.pem" --key "$work/nas.key"

home="$work/home"
mkdir -p "$home"
printf '%s' "$ftp_password" | wine_velmora account set nas --host "127.0.0.1:$port" --user "$ftp_user" \
  --password-stdin --secure --dir "" --url "https://nas.example/" >"$work/account.log" 2>&1 ||
  fail "could not write the account: $(cat "$work/account.log")"

start_wine_door "$home"
wait_door

printf 'first\r\n' >"$work/drop/first.txt"
xclip -selection clipboard </dev/null
drag_onto_door "$work/drop/first.txt"
drag_was_copy
dialog=$(wait_window "$question" 30) || fail "no certificate question ($(cat "$work/door.log"))"
shot "$shots/certificate-self-signed.png"
[ -e "$work/ftproot/first.txt" ] && fail "a file went to a server whose certificate was not trusted"
keys_to "$dialog" alt+t
gone_window "$question" 10 || fail "Alt+T did not close the question"
on_server "$work/drop/first.txt" "$work/ftproot/first.txt" ||
  fail "first.txt is not on the server after trust ($(cat "$work/door.log"))"
clipboard_lines "https://nas.example/first.txt" || fail "the address is not on the clipboard"
wine_velmora account show nas >"$work/show.out" 2>&1
tr -d '\r' <"$work/show.out" | grep -qx "tls pin: $fingerprint" || fail "pin not stored: $(cat "$work/show.out")"
grep -q -F "$ftp_password" "$work/door.log" "$work/account.log" "$work/show.out" &&
  fail "the password appeared in a log"
echo "certificate under Wine: ok (screenshot in $shots)"
