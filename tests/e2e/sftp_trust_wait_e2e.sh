#!/usr/bin/env bash
# One host-key question for two drops under a real X server: a file dragged onto the door asks,
# a second file dragged onto the door while the question is open waits for it, and one "trust"
# stores both on a real SSH server (asyncssh); no second question is asked.
#   sftp_trust_wait_e2e.sh VELMORA DRAG_SOURCE ARTIFACT_DIR
set -uo pipefail
velmora=$(realpath "$1") drag_source=$(realpath "$2") artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
mkdir -p "$artifacts"
rm -f "$artifacts"/trust-wait-*.png

start_x_session "$work"

mkdir -p "$work/sshroot" "$work/home" "$work/drop" "$work/user"
export HOME="$work/user"
unset SSH_AUTH_SOCK
ssh_password="trust-wait-e2e-pw-$$"
start_sftp_server "$work" "$work/sshroot" uploader "$ssh_password"

export VELMORA_HOME="$work/home"
printf '%s' "$ssh_password" | "$velmora" account set "my site" --sftp --host "127.0.0.1:$port" \
  --user uploader --password-stdin --dir "" --url "https://e2e.example/" >"$work/account.log" 2>&1 \
  || fail "could not write the account: $(cat "$work/account.log")"

start_door

printf 'first\n' >"$work/drop/first.txt"
printf 'second\n' >"$work/drop/second.txt"
drag_onto_door "$work/drop/first.txt"
drag_was_copy
dialog=$(wait_window 'ホスト鍵の確認' 30) || fail "no host-key dialog ($(cat "$work/velmora.log"))"

# The question leaves the door free and in sight: the second file is dragged onto it meanwhile.
drag_onto_door "$work/drop/second.txt"
drag_was_copy
shot "$work/screen.png"
cp "$work/screen.png" "$artifacts/trust-wait-question-beside-door.png"
[ "$(xdotool search --onlyvisible --name '^ホスト鍵の確認$' | wc -l)" = 1 ] || fail "more than one question is open"
[ -e "$work/sshroot/first.txt" ] || [ -e "$work/sshroot/second.txt" ] && fail "stored before the key was trusted"

keys_to "$dialog" alt+t
gone_window 'ホスト鍵の確認' 10 || fail "the host-key dialog stayed open"

# One answer sends both drops; no second question comes meanwhile.
for i in $(seq 200); do
  xdotool search --onlyvisible --name '^ホスト鍵の確認$' >/dev/null 2>&1 && fail "asked a second time"
  cmp -s "$work/drop/first.txt" "$work/sshroot/first.txt" &&
    cmp -s "$work/drop/second.txt" "$work/sshroot/second.txt" && break
  sleep 0.1
done
cmp "$work/drop/first.txt" "$work/sshroot/first.txt" || fail "first.txt is not on the server"
cmp "$work/drop/second.txt" "$work/sshroot/second.txt" || fail "second.txt is not on the server"
for i in $(seq 50); do
  clip=$(xclip -o -selection clipboard 2>/dev/null)
  [ "$clip" = "https://e2e.example/second.txt" ] && break
  sleep 0.1
done
[ "$clip" = "https://e2e.example/second.txt" ] || fail "clipboard: '$clip'"
grep -q "$ssh_password" "$work/velmora.log" && fail "the password appeared in the program's output"
echo "sftp trust wait e2e: ok (screenshots in $artifacts)"
