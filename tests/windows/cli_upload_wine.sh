#!/usr/bin/env bash
# The command line of the Windows build under Wine against real servers on loopback: accounts
# made with `account set`, then `upload` of a binary file, a file with a Japanese name and an
# empty file to each server; every file must arrive byte for byte and its address be printed.
# Servers: vsftpd plain, vsftpd with explicit TLS (session reuse required), pyftpdlib plain and
# with TLS, and asyncssh for SFTP, where the unknown host key is refused first, trusted by the
# printed command, and then the upload goes through.
#
#   cli_upload_wine.sh VELMORA [RUNNER...]
#
# VELMORA is velmora.exe run through RUNNER (the Wine runner); a Linux velmora with no runner
# runs the same checks natively.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../support/loopback_servers.sh"
source "$here/programs.sh"

[ $# -ge 1 ] || fail "usage: cli_upload_wine.sh VELMORA [RUNNER...]"
exe=$1
shift
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-cli-XXXXXX")"
trap 'stop_loopback_servers; rm -rf "$work"' EXIT
program_wrapper "$work/velmora" "$@" "$exe"
velmora() { "$work/velmora" "$@"; }
win() { native_path "$exe" "$1"; }

export LANG=C.UTF-8 LC_ALL=C.UTF-8
make_test_ca "$work"
export SSL_CERT_FILE
SSL_CERT_FILE="$(win "$work/ca.pem")"
export VELMORA_HOME
VELMORA_HOME="$(win "$work/home")"
mkdir -p "$work/home" "$work/files"

user="wine-user"
password="Wine-pass-7qz"
head -c 3145739 /dev/urandom >"$work/files/data.bin"
printf 'こんにちは、世界\r\n' >"$work/files/日本語の名前.txt"
: >"$work/files/empty.txt"
# What a screenshot tool pipes: bytes that a text-mode standard input would change (CR LF, Ctrl+Z).
{ printf 'a\r\nb\x1a\x00c\r\n'; head -c 70000 /dev/urandom; } >"$work/files/piped.bin"
names=(data.bin 日本語の名前.txt empty.txt)

# name  server    how       host for the account
servers=(
  "vsftpd-plain vsftpd    plain  127.0.0.1"
  "vsftpd-tls   vsftpd    secure localhost"
  "pyftpd-plain pyftpdlib plain  127.0.0.1"
  "pyftpd-tls   pyftpdlib secure localhost"
  "sftp         asyncssh  sftp   127.0.0.1"
)

failures=0
check() {
  echo "FAIL ($1): $2" >&2
  failures=$((failures + 1))
}

for row in "${servers[@]}"; do
  read -r name server how host <<<"$row"
  before=$failures
  dir="$work/$name"
  mkdir -p "$dir"
  login=(--user "$user")
  secret=$password
  case $server in
  vsftpd)
    start_vsftpd "$dir" "$([[ $how == secure ]] && echo 1 || echo 0)"
    login=(--user anonymous)
    secret="velmora@example.com"
    ;;
  pyftpdlib) start_pyftpdlib "$dir" "$user" "$password" "$([[ $how == secure ]] && echo 1 || echo 0)" ;;
  asyncssh) start_asyncssh "$dir" "$user" "$password" ;;
  esac
  kind=()
  case $how in
  secure) kind=(--secure) ;;
  sftp) kind=(--sftp) ;;
  esac
  url="http://$name.example/files/"
  printf '%s\n' "$secret" | velmora account set "$name" --host "$host:$port" "${login[@]}" --password-stdin \
    --dir . --url "$url" --passive "${kind[@]}" >"$dir/set.out" 2>"$dir/set.err" ||
    { check "$name" "account set: $(cat "$dir/set.err")"; continue; }

  files=()
  for n in "${names[@]}"; do files+=("$(win "$work/files/$n")"); done

  if [[ $how == sftp ]]; then
    # The first upload is refused over the unknown host key and names the command that trusts it.
    if velmora upload --account "$name" "${files[@]}" >"$dir/refused.out" 2>"$dir/refused.err"; then
      check "$name" "an unknown host key was accepted"
      continue
    fi
    [ -z "$(ls -A "$dir/root")" ] || check "$name" "files stored before the host key was trusted"
    expected="$(ssh-keygen -l -E sha256 -f "$dir/host_key.pub" | awk '{print $2}')"
    trust="$(tr -d '\r' <"$dir/refused.err" | grep -E '^ +velmora account set ' | sed 's/^ *//')"
    [[ $trust == "velmora account set $name --host-key $expected" ]] ||
      { check "$name" "trust command '$trust', host key $expected: $(cat "$dir/refused.err")"; continue; }
    read -r -a words <<<"$trust"
    velmora "${words[@]:1}" >"$dir/trust.out" 2>"$dir/trust.err" ||
      { check "$name" "the printed command failed: $(cat "$dir/trust.err")"; continue; }
  fi

  if ! velmora upload --account "$name" "${files[@]}" >"$dir/upload.out" 2>"$dir/upload.err"; then
    check "$name" "upload failed: $(cat "$dir/upload.err")"
    continue
  fi
  # A Windows program ends its lines in CR LF.
  printed="$(tr -d '\r' <"$dir/upload.out")"
  wanted="$(for n in "${names[@]}"; do echo "$url$n"; done)"
  [[ $printed == "$wanted" ]] || check "$name" "printed '$printed', expected '$wanted'"
  for n in "${names[@]}"; do
    cmp -s "$work/files/$n" "$dir/root/$n" || check "$name" "$n differs on the server or is missing"
  done
  stored="$(cd "$dir/root" && ls -A | sort)"
  [[ $stored == "$(printf '%s\n' "${names[@]}" | sort)" ]] || check "$name" "the server holds: $stored"

  # A file from standard input, stored under the name given, and its address in the history.
  if velmora upload --account "$name" --name 貼り付け.bin - <"$work/files/piped.bin" >"$dir/pipe.out" 2>"$dir/pipe.err"; then
    cmp -s "$work/files/piped.bin" "$dir/root/貼り付け.bin" || check "$name" "the piped file differs on the server"
    [[ "$(tr -d '\r' <"$dir/pipe.out")" == "${url}貼り付け.bin" ]] || check "$name" "piped: $(cat "$dir/pipe.out")"
    last="$(velmora history --count 1 | tr -d '\r')"
    [[ $last == *$'\t'"$name"$'\t'"${url}貼り付け.bin" ]] || check "$name" "history's last line: '$last'"
  else
    check "$name" "upload from standard input failed: $(cat "$dir/pipe.err")"
  fi
  [[ $failures -gt $before ]] || echo "ok: $name"
done

[[ $failures -eq 0 ]] || exit 1
echo "all uploads stored byte for byte"
