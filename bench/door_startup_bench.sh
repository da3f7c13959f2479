#!/usr/bin/env bash
# The door's start-up beside a minimal Qt Widgets program showing one 40 x 40 window: time from
# exec to the first mapped window, and resident memory after IDLE_MS of idling, under a private
# Xvfb (no window manager). The door is started both as users start it (`velmora`, which hands
# over to velmora-door) and as velmora-door itself. The programs take turns, the first of each
# round rotating; medians of RUNS runs, ratio door / minimal.
# Usage: bench/door_startup_bench.sh   (RUNS=10 IDLE_MS=2000 by default; builds what it needs)
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-10}
IDLE_MS=${IDLE_MS:-2000}

cmake --preset default >/dev/null
cmake --build --preset default --target velmora velmora-door minimal_qt_window map_wait >/dev/null
app=$PWD/build/default/app
bench=$PWD/build/default/bench

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 display <"$work/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display

# The door needs an account, or it starts with the first-run dialogs instead.
export VELMORA_HOME=$work/home
mkdir -p "$VELMORA_HOME"
printf 'pw\n' | "$app/velmora" account set bench --host 127.0.0.1 --user u --password-stdin \
  --dir / --url http://example.test/ >/dev/null

# One run of PROGRAM from the program folder; appends "microseconds KiB" to FILE.
measure() {
  local file=$1
  shift
  (cd "$app" && "$bench/map_wait" "$IDLE_MS" "$@") >>"$file"
}

: >"$work/chain"; : >"$work/door"; : >"$work/minimal"
run_one() {
  case $1 in
  chain) measure "$work/chain" "$app/velmora" ;;
  door) measure "$work/door" "$app/velmora-door" ;;
  minimal) measure "$work/minimal" "$bench/minimal_qt_window" ;;
  esac
}
for i in $(seq "$RUNS"); do
  # Who goes first rotates, so no program always meets a warm or a cold cache.
  case $((i % 3)) in
  0) order="minimal door chain" ;;
  1) order="door chain minimal" ;;
  2) order="chain minimal door" ;;
  esac
  for p in $order; do run_one "$p"; done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { cut -d' ' -f"$2" "$work/$1" | median; }
awk -v mm="$(col minimal 1)" -v dm="$(col door 1)" -v cm="$(col chain 1)" \
    -v mk="$(col minimal 2)" -v dk="$(col door 2)" -v ck="$(col chain 2)" -v runs="$RUNS" 'BEGIN {
  printf "median of %d runs, exec to first mapped window; VmRSS after idling\n", runs
  printf "| measure | minimal Qt window | velmora-door | ratio | velmora (hands over) | ratio |\n"
  printf "|---|---|---|---|---|---|\n"
  printf "| exec to mapped | %.1f ms | %.1f ms | %.2f | %.1f ms | %.2f |\n", mm / 1000, dm / 1000, dm / mm, cm / 1000, cm / mm
  printf "| idle RSS | %.1f MiB | %.1f MiB | %.2f | %.1f MiB | %.2f |\n", mk / 1024, dk / 1024, dk / mk, ck / 1024, ck / mk
}'
