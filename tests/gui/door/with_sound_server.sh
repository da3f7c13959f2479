#!/usr/bin/env bash
# Runs a test program with a private PulseAudio server whose only output is a null sink named
# "velmora_test"; its monitor source records what was played. The server ends with the test.
set -uo pipefail
dir=$(mktemp -d)
export XDG_RUNTIME_DIR="$dir" HOME="$dir" PULSE_RUNTIME_PATH="$dir/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
  -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
  -L "module-null-sink sink_name=velmora_test" >"$dir/pulse.log" 2>&1 &
pulse=$!
trap 'kill $pulse 2>/dev/null; wait $pulse 2>/dev/null; rm -rf "$dir"' EXIT
export PULSE_SERVER="unix:$dir/native"
for i in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl set-default-sink velmora_test >/dev/null 2>&1 || { cat "$dir/pulse.log"; echo "no sound server" >&2; exit 1; }
export VELMORA_TEST_PULSE_DIR="$dir"
"$@"
