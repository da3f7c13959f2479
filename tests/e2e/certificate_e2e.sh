#!/usr/bin/env bash
# The whole program against a server with a self-signed certificate, under a real X server and
# window manager: a real drop, the question about the certificate, Cancel storing nothing, trust
# storing the fingerprint and sending the drop again (file stored, address on the clipboard), a
# later drop asking nothing, and a certificate other than the trusted one: both fingerprints shown,
# Cancel keeping the trusted one.
#   certificate_e2e.sh VELMORA DRAG_SOURCE ARTIFACT_DIR
set -uo pipefail
velmora=$(realpath "$1") drag_source=$(realpath "$2") artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
mkdir -p "$artifacts"
rm -f "$artifacts"/certificate-*.png
question="サーバー証明書の確認"

start_x_session "$work"

# A self-signed certificate made now, and pyftpdlib with TLS on a loopback port.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/nas.key" \
  -out "$work/nas.pem" -days 2 -subj /CN=nas.local -addext "subjectAltName=DNS:nas.local,IP:127.0.0.1" \
  >"$work/openssl.log" 2>&1 || fail "openssl: $(cat "$work/openssl.log")"
fingerprint=$(openssl x509 -noout -fingerprint -sha256 -in "$work/nas.pem" | sed 's/^.*=//')
mkdir -p "$work/ftproot" "$work/home" "$work/drop"
ftp_user=e2e
ftp_password="cert-e2e-pw-$$"
start_ftp_server "$work" "$work/ftproot" "$ftp_user" "$ftp_password" --cert "$work/nas.pem" --key "$work/nas.key"

export VELMORA_HOME="$work/home"
printf '%s' "$ftp_password" | "$velmora" account set nas --host "127.0.0.1:$port" --user "$ftp_user" \
  --password-stdin --secure --dir "" --url "https://nas.example/" >"$work/account.log" 2>&1 \
  || fail "could not write the account: $(cat "$work/account.log")"
cp "$work/home/Server/nas.ini" "$work/nas.before"

start_door

# A real XDND drag of one file from another program onto the door.
drop() {
  drag_onto_door "$1"
  drag_was_copy
}

printf 'first\n' >"$work/drop/first.txt"
printf 'second\n' >"$work/drop/second.txt"
xclip -selection clipboard </dev/null

# 1. The question; Cancel (Escape) stores nothing and sends nothing.
drop "$work/drop/first.txt"
dialog=$(wait_window "$question" 30) || fail "no certificate question ($(cat "$work/velmora.log"))"
shot "$artifacts/certificate-self-signed.png"
keys_to "$dialog" Escape
gone_window "$question" 10 || fail "Escape did not close the question"
sleep 1.5
cmp -s "$work/nas.before" "$work/home/Server/nas.ini" || fail "Cancel changed the account"
[ -e "$work/ftproot/first.txt" ] && fail "a file went to a server whose certificate was not trusted"

# 2. The question again; Alt+T trusts this certificate and the same drop goes again.
drop "$work/drop/first.txt"
dialog=$(wait_window "$question" 30) || fail "no certificate question the second time"
keys_to "$dialog" alt+t
gone_window "$question" 10 || fail "Alt+T did not close the question"
for i in $(seq 200); do
  cmp -s "$work/drop/first.txt" "$work/ftproot/first.txt" && break
  sleep 0.1
done
cmp "$work/drop/first.txt" "$work/ftproot/first.txt" || fail "first.txt not on the server after trust"
for i in $(seq 50); do
  clip=$(xclip -o -selection clipboard 2>/dev/null)
  [ "$clip" = "https://nas.example/first.txt" ] && break
  sleep 0.1
done
[ "$clip" = "https://nas.example/first.txt" ] || fail "clipboard: '$clip'"
"$velmora" account show nas | grep -qx "tls pin: $fingerprint" || fail "pin not stored: $("$velmora" account show nas)"

# 3. A later drop asks nothing.
drop "$work/drop/second.txt"
for i in $(seq 200); do
  cmp -s "$work/drop/second.txt" "$work/ftproot/second.txt" && break
  sleep 0.1
done
cmp "$work/drop/second.txt" "$work/ftproot/second.txt" || fail "second.txt not on the server"
xdotool search --onlyvisible --name "^${question}\$" >/dev/null 2>&1 && fail "asked again about a trusted certificate"

# 4. The account trusts another certificate than the server shows (it was replaced, or someone is
# in between): the question shows both fingerprints, and Cancel keeps the trusted one.
wmctrl -i -c "$door" || fail "wmctrl could not ask the door to close"
for i in $(seq 100); do
  kill -0 "$door_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$door_pid" 2>/dev/null && fail "the door did not end after its close"
trusted=00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF
"$velmora" account set nas --tls-pin "$trusted" >>"$work/account.log" 2>&1 || fail "could not set the pin"
start_door
printf 'third\n' >"$work/drop/third.txt"
drop "$work/drop/third.txt"
dialog=$(wait_window "$question" 30) || fail "no question about the changed certificate"
shot "$artifacts/certificate-changed.png"
keys_to "$dialog" Escape
gone_window "$question" 10 || fail "Escape did not close the question about the changed certificate"
sleep 1.5
"$velmora" account show nas | grep -qx "tls pin: $trusted" || fail "Cancel replaced the trusted certificate"
[ -e "$work/ftproot/third.txt" ] && fail "a file went to a server whose certificate changed"
grep -q "$ftp_password" "$work/velmora.log" && fail "the password appeared in the program's output"
echo "certificate e2e: ok (screenshots in $artifacts)"
