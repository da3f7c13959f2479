#!/usr/bin/env bash
# The door with an SFTP account under a real X server: a real drop onto it, the host-key
# question answered by keys, the file on a real SSH server, its address on the X clipboard, and
# the trusted key in the account file (and nowhere in ~/.ssh).
#   sftp_door_e2e.sh VELMORA DRAG_SOURCE ARTIFACT_DIR
set -uo pipefail
velmora=$(realpath "$1") drag_source=$(realpath "$2") artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
mkdir -p "$artifacts"
rm -f "$artifacts"/sftp-*.png

start_x_session "$work"

# asyncssh's SFTP server on a loopback port the system picks, with a host key made now.
mkdir -p "$work/sshroot" "$work/home" "$work/drop" "$work/user"
export HOME="$work/user" # ~/.ssh must stay untouched
unset SSH_AUTH_SOCK
ssh_password="sftp-e2e-pw-$$"
start_sftp_server "$work" "$work/sshroot" uploader "$ssh_password"
fingerprint=$(ssh-keygen -l -f "$work/host_key.pub" | awk '{print $2}')

export VELMORA_HOME="$work/home"
printf '%s' "$ssh_password" | "$velmora" account set "my site" --sftp --host "127.0.0.1:$port" \
  --user uploader --password-stdin --dir "" --url "https://e2e.example/files/" >"$work/account.log" 2>&1 \
  || fail "could not write the account: $(cat "$work/account.log")"

start_door

# A file with a Japanese name and a space, dragged from another program onto the door.
printf 'over ssh\n' >"$work/drop/写真 1.txt"
drag_onto_door "$work/drop/写真 1.txt"

# The key is unknown: the door asks, showing the fingerprint ssh-keygen shows.
dialog=$(wait_window 'ホスト鍵の確認' 30) || fail "no host-key dialog ($(cat "$work/velmora.log"))"
shot "$work/screen.png"
cp "$work/screen.png" "$artifacts/sftp-host-key-dialog.png"
[ -e "$work/sshroot/写真 1.txt" ] && fail "stored before the key was trusted"
grep -q '^HostKey=' "$work/home/Server/my site.ini" && fail "a key stored before the answer"
keys_to "$dialog" alt+t
gone_window 'ホスト鍵の確認' 10 || fail "the host-key dialog stayed open"

# Trusted: the drop went again, the file is there, its address on the clipboard.
for i in $(seq 200); do
  cmp -s "$work/drop/写真 1.txt" "$work/sshroot/写真 1.txt" && break
  sleep 0.1
done
cmp "$work/drop/写真 1.txt" "$work/sshroot/写真 1.txt" || fail "the file is not on the server"
expected='https://e2e.example/files/写真 1.txt'
for i in $(seq 50); do
  clip=$(xclip -o -selection clipboard 2>/dev/null)
  [ "$clip" = "$expected" ] && break
  sleep 0.1
done
[ "$clip" = "$expected" ] || fail "clipboard: '$clip'"
stored=$(tr -d '\r' <"$work/home/Server/my site.ini" | sed -n 's/^HostKey=//p')
[ "$stored" = "$fingerprint" ] || fail "stored host key '$stored', ssh-keygen shows '$fingerprint'"
[ -e "$HOME/.ssh/known_hosts" ] && fail "known_hosts was written"
"$velmora" account show "my site" | grep -q "^protocol: SFTP$" || fail "account show"
grep -q "$ssh_password" "$work/velmora.log" && fail "the password appeared in the program's output"
echo "sftp door e2e: ok (screenshots in $artifacts)"
