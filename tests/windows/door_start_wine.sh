#!/usr/bin/env bash
# velmora.exe without a running door starts velmora-door.exe from its own folder, with the files
# made absolute and every argument arriving as given (blanks, Japanese, a folder ending in a
# backslash), and with no command just starts it; without velmora-door.exe beside it, it says
# which program is missing and exits 2. A recorder stands in for the door.
#
#   door_start_wine.sh VELMORA RECORDER [RUNNER...]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/programs.sh"

[ $# -ge 2 ] || { echo "usage: door_start_wine.sh VELMORA RECORDER [RUNNER...]" >&2; exit 2; }
exe=$1 recorder=$2
shift 2
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-door-start-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home" "$work/files/新しい フォルダー"
cp "$exe" "$work/bin/velmora.exe"
program_wrapper "$work/velmora" "$@" "$work/bin/velmora.exe"
win() { native_path "$exe" "$1"; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export VELMORA_HOME VELMORA_RECORDED_ARGS
VELMORA_HOME="$(win "$work/home")"
VELMORA_RECORDED_ARGS="$(win "$work/args.txt")"
printf 'a' >"$work/files/a b.txt"
printf 'b' >"$work/files/新しい フォルダー/写真.jpg"

failures=0
check() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

# The recorded arguments; waits for the stand-in, which runs on after velmora.exe ended.
recorded() {
  local i
  for ((i = 0; i < 600; i++)); do
    [ -f "$work/args.txt" ] && break
    sleep 0.1
  done
  cat "$work/args.txt" 2>/dev/null
  rm -f "$work/args.txt"
}

# No door program beside velmora.exe.
out="$("$work/velmora" "$work/files/a b.txt" 2>&1)"
status=$?
[ "$status" -eq 2 ] || check "without velmora-door.exe the status is $status, not 2: $out"
[[ $out == *velmora-door.exe* ]] || check "the message does not name velmora-door.exe: $out"
[ -f "$work/args.txt" ] && check "something was started without velmora-door.exe"

cp "$recorder" "$work/bin/velmora-door.exe"

# Files: given relative to the current folder, they reach the door as full Windows paths.
out="$(cd "$work/files" && "$work/velmora" "a b.txt" "新しい フォルダー/写真.jpg" 2>&1)"
status=$?
[ "$status" -eq 0 ] || check "starting the door with files gave status $status: $out"
expected="2
$(win "$work/files/a b.txt")
$(win "$work/files/新しい フォルダー/写真.jpg")"
got="$(recorded)"
[ "$got" = "$expected" ] || check "the door got
$got
instead of
$expected"

# No command: the door starts with no arguments.
out="$("$work/velmora" 2>&1)"
status=$?
[ "$status" -eq 0 ] || check "starting the door alone gave status $status: $out"
got="$(recorded)"
[ "$got" = "0" ] || check "the door alone got arguments: $got"

[ "$failures" -eq 0 ] || exit 1
echo "door start: all checks passed"
