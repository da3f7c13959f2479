#!/usr/bin/env bash
# An account folder is the format users copy between machines: the Linux build and the Windows
# build must write the same bytes for the same accounts (Shift-JIS, CR LF, the same Base64 for the
# same credentials and keys), and each must read and use what the other wrote: `account list` and
# `account show` say the same, and an upload with the other's account logs in and stores the file.
#
#   account_folder_compat.sh LINUX_VELMORA WINDOWS_VELMORA [RUNNER...]
#
# WINDOWS_VELMORA is velmora.exe, run through RUNNER (the Wine runner).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../support/loopback_servers.sh"
source "$here/programs.sh"

[ $# -ge 2 ] || fail "usage: account_folder_compat.sh LINUX_VELMORA WINDOWS_VELMORA [RUNNER...]"
linux_exe=$1
windows_exe=$2
shift 2
[ -x "$linux_exe" ] || fail "no Linux build at $linux_exe (build the default preset's velmora first)"
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-compat-XXXXXX")"
trap 'stop_loopback_servers; rm -rf "$work"' EXIT
program_wrapper "$work/linux" "$linux_exe"
program_wrapper "$work/windows" "$@" "$windows_exe"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset SSL_CERT_FILE SSL_CERT_DIR

# on SIDE HOME ARGS...: runs the build of SIDE (linux, windows) with its configuration in HOME.
on() {
  local side=$1 home=$2 exe=$linux_exe
  shift 2
  [[ $side == windows ]] && exe=$windows_exe
  VELMORA_HOME="$(native_path "$exe" "$home")" "$work/$side" "$@"
}

user="compat-user"
password="Compat-pass-84x"
mkdir -p "$work/ftp"
start_pyftpdlib "$work/ftp" "$user" "$password"

# The same accounts, made by each build: plain FTP used for the uploads below, Japanese names and a
# Japanese user name, FTPS with a pinned certificate and its own name, SFTP with a trusted host key.
write_accounts() {
  local side=$1 home=$2
  mkdir -p "$home"
  printf '%s\n' "$password" | on "$side" "$home" account set upload --host "127.0.0.1:$port" --user "$user" \
    --password-stdin --dir . --url http://compat.example/ --passive || return 1
  printf '%s\n' "パスワード-日本" | on "$side" "$home" account set "会社のサーバー" --host ftp.example.jp:2121 \
    --user "山田太郎" --password-stdin --dir /公開/画像 --url "http://example.jp/画像/" --no-passive || return 1
  printf '%s\n' "tls-secret-55" | on "$side" "$home" account set nas --host "[::1]:990" --user admin \
    --password-stdin --dir /share --url https://nas.example/ --passive --secure --tls-name nas.local \
    --tls-pin "3F:0A:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:9C" \
    --safe-replace 0 || return 1
  printf '%s\n' "ssh-secret-66" | on "$side" "$home" account set web --sftp --host ssh.example.jp --user me \
    --password-stdin --dir public_html --url https://example.jp/ \
    --host-key SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s || return 1
}

failures=0
check() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

write_accounts linux "$work/from-linux" >"$work/linux-set.out" 2>&1 ||
  fail "the Linux build could not write the accounts: $(cat "$work/linux-set.out")"
write_accounts windows "$work/from-windows" >"$work/windows-set.out" 2>&1 ||
  fail "the Windows build could not write the accounts: $(cat "$work/windows-set.out")"

# Same file names, same bytes.
diff -r "$work/from-linux" "$work/from-windows" >"$work/diff.out" 2>&1 ||
  check "the two builds wrote different account folders: $(cat "$work/diff.out")"
# And the bytes are the format: Shift-JIS with CR LF.
for file in "$work/from-windows"/Server/*; do
  iconv -f CP932 -t UTF-8 "$file" >/dev/null 2>&1 || check "$(basename "$file") is no Shift-JIS text"
  [[ $(tr -d '\r' <"$file" | wc -c) -eq $(($(wc -c <"$file") - $(wc -l <"$file"))) ]] ||
    check "$(basename "$file") has lines not ended by CR LF"
done
[ -e "$work/from-windows/Server/会社のサーバー.ini" ] || check "the Japanese account name is no file name: $(ls "$work/from-windows/Server")"

# What each build reads from each folder; the Linux build on its own folder is the reference.
# A Windows program ends its lines in CR LF.
read_accounts() {
  local side=$1 home=$2 name
  on "$side" "$home" account list || return 1
  while IFS= read -r name; do
    on "$side" "$home" account show "$name" || return 1
  done < <(on linux "$work/from-linux" account list)
}
read_accounts linux "$work/from-linux" >"$work/reference.txt" 2>&1 || fail "reading: $(cat "$work/reference.txt")"
grep -q '山田太郎' "$work/reference.txt" || fail "the user name is not shown: $(cat "$work/reference.txt")"
for pair in "windows from-linux" "linux from-windows" "windows from-windows"; do
  read -r side folder <<<"$pair"
  read_accounts "$side" "$work/$folder" 2>&1 | tr -d '\r' >"$work/read-$side-$folder.txt"
  diff "$work/reference.txt" "$work/read-$side-$folder.txt" >"$work/read.diff" ||
    check "the $side build reads the folder $folder otherwise: $(cat "$work/read.diff")"
done

# Each build logs in and uploads with the account the other one wrote.
head -c 200003 /dev/urandom >"$work/file.bin"
for pair in "windows from-linux" "linux from-windows"; do
  read -r side folder <<<"$pair"
  rm -f "$work/ftp/root/file.bin"
  exe=$linux_exe
  [[ $side == windows ]] && exe=$windows_exe
  if ! on "$side" "$work/$folder" upload --account upload "$(native_path "$exe" "$work/file.bin")" \
    >"$work/upload.out" 2>"$work/upload.err"; then
    check "the $side build could not upload with the folder $folder: $(cat "$work/upload.err")"
    continue
  fi
  [[ $(tr -d '\r' <"$work/upload.out") == "http://compat.example/file.bin" ]] ||
    check "the $side build printed: $(cat "$work/upload.out")"
  cmp -s "$work/file.bin" "$work/ftp/root/file.bin" || check "the $side build's upload differs on the server"
done

[[ $failures -eq 0 ]] || exit 1
echo "both builds write the same account folder and use each other's"
