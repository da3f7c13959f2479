#!/usr/bin/env bash
# Benchmarks Velmora's SFTP client (bench/SftpUpload.cpp, one drop's steps) against OpenSSH's
# `sftp -b` on loopback to OpenSSH's sshd (its own configuration and keys, SFTP only, key
# login): one large file, and many small files in one session. Runs alternate who goes first;
# every run's stored files are counted (the large file compared byte for byte); wall time and
# peak RSS come from /usr/bin/time. Prints a Markdown table.
#
#   bench/sftp_bench.sh            (RUNS=3 BIG_MIB=1024 SMALL_COUNT=1000 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-3}
BIG_MIB=${BIG_MIB:-1024}
SMALL_COUNT=${SMALL_COUNT:-1000}
SMALL_BYTES=4096

if [[ ${SKIP_BUILD:-0} != 1 ]]; then
  ./scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target sftp_upload >/dev/null
fi
VELMORA="$PWD/build/default/bench/sftp_upload"

work="$(mktemp -d /tmp/velmora-bench-XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

root="$work/root"
mkdir -p "$root" /run/sshd
ssh-keygen -q -t ed25519 -N '' -C bench -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -C bench -f "$work/client_key"
cp "$work/client_key.pub" "$work/authorized_keys"
user=$(id -un)
port=$(free_port)
cat >"$work/sshd_config" <<CONF
ListenAddress 127.0.0.1:$port
HostKey $work/host_key
PidFile none
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
AuthorizedKeysFile $work/authorized_keys
AllowUsers $user
Subsystem sftp internal-sftp -d $root
ForceCommand internal-sftp -d $root
LogLevel ERROR
CONF
/usr/sbin/sshd -D -e -f "$work/sshd_config" 2>"$work/sshd.log" &
pids+=($!)
for _ in $(seq 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.05
done

# Both clients check the host key: OpenSSH against a known_hosts file of its own, Velmora
# against the fingerprint.
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/host_key.pub")" >"$work/known_hosts"
fingerprint=$(ssh-keygen -l -E sha256 -f "$work/host_key.pub" | cut -d' ' -f2)
ssh_opts=(-F /dev/null -i "$work/client_key" -o IdentitiesOnly=yes -o BatchMode=yes
  -o UserKnownHostsFile="$work/known_hosts" -o StrictHostKeyChecking=yes -P "$port")

echo "Making the test files..." >&2
head -c "$((BIG_MIB * 1024 * 1024))" /dev/urandom >"$work/big.bin"
mkdir -p "$work/small"
for i in $(seq -w 1 "$SMALL_COUNT"); do head -c "$SMALL_BYTES" /dev/urandom >"$work/small/f$i.bin"; done
echo "put $work/big.bin" >"$work/big.batch"
echo "put $work/small/f*.bin" >"$work/small.batch"

# measure LABEL COMMAND...: runs it under /usr/bin/time; appends "label seconds rss_kib" to results
measure() {
  local label=$1
  shift
  env -u SSH_AUTH_SOCK /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >"$work/cmd.out" 2>"$work/cmd.err" || {
    echo "$label failed:" >&2
    tail -5 "$work/cmd.err" >&2
  }
  echo "$label $(cat "$work/time.txt" | tail -1)" >>"$work/results.txt"
}

count_small() { find "$1" -maxdepth 1 -name 'f*.bin' -size "${SMALL_BYTES}c" | wc -l; }
big_ok() { cmp -s "$work/big.bin" "$1/big.bin" && echo 1 || echo 0; }

: >"$work/results.txt"
: >"$work/counts.txt"
for run in $(seq "$RUNS"); do
  order=(peer velmora)
  ((run % 2 == 0)) && order=(velmora peer)
  for who in "${order[@]}"; do
    rm -f "$root"/*
    if [[ $who == peer ]]; then
      measure big-peer sftp "${ssh_opts[@]}" -b "$work/big.batch" "$user@127.0.0.1"
    else
      measure big-velmora "$VELMORA" "127.0.0.1:$port" "$user" "$work/client_key" "$fingerprint" "" "$work/big.bin"
    fi
    echo "big-$who $(big_ok "$root")" >>"$work/counts.txt"
    rm -f "$root"/*
    if [[ $who == peer ]]; then
      measure small-peer sftp "${ssh_opts[@]}" -b "$work/small.batch" "$user@127.0.0.1"
    else
      measure small-velmora "$VELMORA" "127.0.0.1:$port" "$user" "$work/client_key" "$fingerprint" "" \
        "$work"/small/f*.bin
    fi
    echo "small-$who $(count_small "$root")" >>"$work/counts.txt"
  done
done

/usr/bin/python3 - "$work/results.txt" "$work/counts.txt" "$RUNS" "$BIG_MIB" "$SMALL_COUNT" <<'PY'
import statistics, sys
results, counts, runs, big_mib, small_count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
times, rss, stored = {}, {}, {}
for line in open(results):
    label, secs, kib = line.split()
    times.setdefault(label, []).append(float(secs))
    rss.setdefault(label, []).append(int(kib))
for line in open(counts):
    label, n = line.split()
    stored.setdefault(label, []).append(int(n))
print(f"| workload | sftp s (median of {runs}) | velmora s | ratio | sftp stored | velmora stored | sftp peak RSS | velmora peak RSS |")
print("|---|---|---|---|---|---|---|---|")
for work, what, total in (("big", f"1 file of {big_mib} MiB", 1), ("small", f"{small_count} files of 4 KiB", small_count)):
    p, v = f"{work}-peer", f"{work}-velmora"
    pt, vt = statistics.median(times[p]), statistics.median(times[v])
    ps = "/".join(str(n) for n in stored[p])
    vs = "/".join(str(n) for n in stored[v])
    print(f"| {what} | {pt:.2f} | {vt:.2f} | {vt / pt:.2f} | {ps} of {total} | {vs} of {total} | {max(rss[p]) / 1024:.1f} MiB | {max(rss[v]) / 1024:.1f} MiB |")
PY
