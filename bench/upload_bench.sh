#!/usr/bin/env bash
# Benchmarks `velmora upload` on loopback against vsftpd, plain and explicit TLS (session reuse
# required): one large file against curl -T (plain and TLS), one mid-sized file against curl -T
# (plain), and many small files in one upload against lftp mput; and the start-up of
# `velmora --version` against `curl --version`. Runs alternate between the peers; every run's
# stored files are counted and compared; wall time and peak RSS come from /usr/bin/time. Prints
# a Markdown table. When the Windows build's velmora.exe exists, it runs under Wine in the same
# runs against the same servers, with the same accounts, and a second table sets it beside the
# Linux build.
#
#   bench/upload_bench.sh     (RUNS=3 BIG_MIB=1024 MID_MIB=512 SMALL_COUNT=1000 by default;
#                              WORKLOADS="big mid small version" picks rows; BENCH_TMP=/dev/shm
#                              keeps files in memory; VELMORA=path measures a given executable;
#                              VELMORA_EXE=path a given velmora.exe, VELMORA_EXE= none)
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-3}
BIG_MIB=${BIG_MIB:-1024}
MID_MIB=${MID_MIB:-512}
SMALL_COUNT=${SMALL_COUNT:-1000}
SMALL_BYTES=4096
VERSION_RUNS=${VERSION_RUNS:-20}
WORKLOADS=${WORKLOADS:-big mid small version}
wants() { [[ " $WORKLOADS " == *" $1 "* ]]; }

./scripts/install-deps.sh
# VELMORA=/path/to/velmora measures that executable as it is (e.g. an older build) instead.
if [[ -z ${VELMORA:-} ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target velmora >/dev/null
  VELMORA="$PWD/build/default/app/velmora"
fi

# The Windows build, when there is one: run by Wine in its prefix under build/, one wineserver
# kept running for all runs (as users have it: Windows does not start anew for each program).
VELMORA_EXE=${VELMORA_EXE-$PWD/build/windows/app/velmora.exe}
[[ -n $VELMORA_EXE && ! -f $VELMORA_EXE ]] && VELMORA_EXE=
if [[ -n $VELMORA_EXE ]]; then
  root=$PWD
  . scripts/wine-env.sh
  velmora_wine_prefix
  "$VELMORA_WINESERVER" -p
  "$VELMORA_WINE" cmd /c exit >/dev/null 2>&1 </dev/null
fi
# A path as velmora.exe takes it: Wine's drive Z: is the root of the file system.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# BENCH_TMP=/dev/shm keeps the files and the server's copies in memory.
work="$(mktemp -d "${BENCH_TMP:-/tmp}/velmora-bench-XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -n $VELMORA_EXE ]] && "$VELMORA_WINESERVER" -k 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A throwaway CA and a server certificate for localhost.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/ca.key" -out "$work/ca.pem" \
  -days 2 -subj "/CN=Velmora Bench CA" -addext basicConstraints=critical,CA:TRUE 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/server.key" -out "$work/server.csr" \
  -subj /CN=localhost 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
  -out "$work/server.pem" -days 2 -extfile "$work/server.ext" 2>/dev/null
export SSL_CERT_FILE="$work/ca.pem"

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# start_vsftpd NAME TLS(0/1): sets PORT_<NAME> and ROOT_<NAME>
start_vsftpd() {
  local name=$1 tls=$2 dir="$work/$1" port
  mkdir -p "$dir/root" "$dir/empty"
  port=$(free_port)
  cat >"$dir/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
run_as_launching_user=YES
seccomp_sandbox=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_umask=022
anon_root=$dir/root
secure_chroot_dir=$dir/empty
connect_from_port_20=NO
xferlog_enable=NO
utf8_filesystem=YES
max_clients=0
max_per_ip=0
CONF
  if [[ $tls == 1 ]]; then
    cat >>"$dir/vsftpd.conf" <<CONF
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=YES
ssl_ciphers=HIGH
rsa_cert_file=$work/server.pem
rsa_private_key_file=$work/server.key
CONF
  fi
  /usr/sbin/vsftpd "$dir/vsftpd.conf" >"$dir/vsftpd.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.05
  done
  printf -v "PORT_$name" '%s' "$port"
  printf -v "ROOT_$name" '%s' "$dir/root"
}

start_vsftpd plain 0
start_vsftpd tls 1

export VELMORA_HOME="$work/home"
mkdir -p "$VELMORA_HOME"
echo bench@example.com | "$VELMORA" account set plain --host "127.0.0.1:$PORT_plain" --user anonymous \
  --password-stdin --dir . --url http://bench/ --passive >/dev/null
echo bench@example.com | "$VELMORA" account set tls --host "localhost:$PORT_tls" --user anonymous \
  --password-stdin --dir . --url https://bench/ --passive --secure >/dev/null

# velmora.exe with the same configuration folder (the account files are the same format) and CA.
exe_cmd=(env "VELMORA_HOME=$(winpath "$VELMORA_HOME")" "SSL_CERT_FILE=$(winpath "$work/ca.pem")" "${VELMORA_WINE:-}"
  "$VELMORA_EXE")

echo "Making the test files..." >&2
if wants big; then head -c "$((BIG_MIB * 1024 * 1024))" /dev/urandom >"$work/big.bin"; fi
if wants mid; then head -c "$((MID_MIB * 1024 * 1024))" /dev/urandom >"$work/mid.bin"; fi
if wants small; then
  mkdir -p "$work/small"
  for i in $(seq -w 1 "$SMALL_COUNT"); do head -c "$SMALL_BYTES" /dev/urandom >"$work/small/f$i.bin"; done
fi

# measure LABEL COMMAND...: runs it under /usr/bin/time; appends "label seconds rss_kib" to results
measure() {
  local label=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >"$work/cmd.out" 2>"$work/cmd.err" || {
    echo "$label failed:" >&2
    tail -5 "$work/cmd.err" >&2
  }
  echo "$label $(cat "$work/time.txt")" >>"$work/results.txt"
}

# stored ROOT: files of the expected size; and whether a large file is intact
count_small() { find "$1" -maxdepth 1 -name 'f*.bin' -size "${SMALL_BYTES}c" | wc -l; }
file_ok() { cmp -s "$work/$2" "$1/$2" && echo 1 || echo 0; }

: >"$work/results.txt"
: >"$work/counts.txt"
for run in $(seq "$RUNS"); do
  for mode in plain tls; do
    port_var="PORT_$mode"; root_var="ROOT_$mode"
    port=${!port_var}; root=${!root_var}
    if [[ $mode == tls ]]; then
      curl_tls=(--ssl-reqd --cacert "$work/ca.pem"); host=localhost
      lftp_tls="set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:ca-file $work/ca.pem;"
    else
      curl_tls=(); host=127.0.0.1
      lftp_tls="set ftp:ssl-allow no;"
    fi
    # Alternate who goes first from run to run.
    order=(peer velmora)
    ((run % 2 == 0)) && order=(velmora peer)
    if [[ -n $VELMORA_EXE ]]; then
      order=(peer velmora windows)
      ((run % 2 == 0)) && order=(windows velmora peer)
    fi
    for who in "${order[@]}"; do
      # One large file: 1 GiB plain and TLS; the mid-sized one plain only.
      for work_name in big mid; do
        wants "$work_name" || continue
        [[ $work_name == mid && $mode == tls ]] && continue
        rm -f "$root"/*
        if [[ $who == peer ]]; then
          measure "$work_name-$mode-curl" curl -sS "${curl_tls[@]}" --user anonymous:bench@example.com \
            -T "$work/$work_name.bin" "ftp://$host:$port/"
        elif [[ $who == windows ]]; then
          measure "$work_name-$mode-windows" "${exe_cmd[@]}" upload --account "$mode" "$(winpath "$work/$work_name.bin")"
        else
          measure "$work_name-$mode-velmora" "$VELMORA" upload --account "$mode" "$work/$work_name.bin"
        fi
        echo "$work_name-$mode-$who $(file_ok "$root" "$work_name.bin")" >>"$work/counts.txt"
      done
      if wants small; then
        rm -f "$root"/*
        if [[ $who == peer ]]; then
          measure "small-$mode-lftp" lftp -c "set ftp:passive-mode on; $lftp_tls set net:max-retries 1; \
            open -u anonymous,bench@example.com ftp://$host:$port; lcd $work/small; mput f*.bin"
        elif [[ $who == windows ]]; then
          # Names relative to the current folder: a Windows command line holds at most 32767
          # characters.
          pushd "$work/small" >/dev/null
          measure "small-$mode-windows" "${exe_cmd[@]}" upload --account "$mode" f*.bin
          popd >/dev/null
        else
          measure "small-$mode-velmora" "$VELMORA" upload --account "$mode" "$work"/small/f*.bin
        fi
        echo "small-$mode-$who $(count_small "$root")" >>"$work/counts.txt"
      fi
    done
  done
done

# Start-up: the whole run of a command that only prints its version, many times.
if wants version; then
  for run in $(seq "$VERSION_RUNS"); do
    order=(peer velmora)
    ((run % 2 == 0)) && order=(velmora peer)
    if [[ -n $VELMORA_EXE ]]; then
      order=(peer velmora windows)
      ((run % 2 == 0)) && order=(windows velmora peer)
    fi
    for who in "${order[@]}"; do
      if [[ $who == peer ]]; then
        measure "version-plain-curl" curl --version
      elif [[ $who == windows ]]; then
        measure "version-plain-windows" "${exe_cmd[@]}" --version
      else
        measure "version-plain-velmora" "$VELMORA" --version
      fi
    done
  done
fi

/usr/bin/python3 - "$work/results.txt" "$work/counts.txt" "$RUNS" "$BIG_MIB" "$MID_MIB" "$SMALL_COUNT" "$VERSION_RUNS" <<'PY'
import statistics, sys
results, counts = sys.argv[1], sys.argv[2]
runs, big_mib, mid_mib, small_count, version_runs = (int(a) for a in sys.argv[3:8])
times, rss, stored = {}, {}, {}
for line in open(results):
    label, secs, kib = line.split()
    times.setdefault(label, []).append(float(secs))
    rss.setdefault(label, []).append(int(kib))
for line in open(counts):
    label, n = line.split()
    stored.setdefault(label, []).append(int(n))
print(f"| workload | mode | peer | peer s (median of {runs}) | velmora s | ratio | peer stored | velmora stored | peer peak RSS | velmora peak RSS |")
print("|---|---|---|---|---|---|---|---|---|---|")
rows = (("big", "curl", f"1 file of {big_mib} MiB", 1, ("plain", "tls")),
        ("mid", "curl", f"1 file of {mid_mib} MiB", 1, ("plain",)),
        ("small", "lftp", f"{small_count} files of 4 KiB", small_count, ("plain", "tls")),
        ("version", "curl", f"`--version` (median of {version_runs})", None, ("plain",)))
for work, peer, what, total, modes in rows:
    for mode in modes:
        p, v = f"{work}-{mode}-{peer}", f"{work}-{mode}-velmora"
        if p not in times or v not in times:
            continue
        pt, vt = statistics.median(times[p]), statistics.median(times[v])
        if total is None:
            ps = vs = "–"
        else:
            ps = "/".join(str(n) for n in stored[f"{work}-{mode}-peer"]) + f" of {total}"
            vs = "/".join(str(n) for n in stored[f"{work}-{mode}-velmora"]) + f" of {total}"
        ratio = f"{vt / pt:.2f}" if pt > 0 else "–"
        shown_mode = "–" if total is None else ("TLS" if mode == "tls" else "plain")
        print(f"| {what} | {shown_mode} | {peer} | {pt:.2f} | {vt:.2f} | {ratio} | {ps} | {vs} | {max(rss[p]) / 1024:.1f} MiB | {max(rss[v]) / 1024:.1f} MiB |")
# The Windows build beside the Linux one, when it ran.
if any(label.endswith("-windows") for label in times):
    print()
    print(f"| workload | mode | velmora s (median of {runs}) | velmora.exe under Wine s | ratio | velmora stored | velmora.exe stored | velmora peak RSS | velmora.exe peak RSS |")
    print("|---|---|---|---|---|---|---|---|---|")
    for work, peer, what, total, modes in rows:
        for mode in modes:
            v = f"{work}-{mode}-velmora"
            w = f"{work}-{mode}-windows"
            if v not in times or w not in times:
                continue
            vt, wt = statistics.median(times[v]), statistics.median(times[w])
            if total is None:
                vs = ws = "–"
            else:
                vs = "/".join(str(n) for n in stored[v]) + f" of {total}"
                ws = "/".join(str(n) for n in stored[w]) + f" of {total}"
            ratio = f"{wt / vt:.2f}" if vt > 0 else "–"
            shown_mode = "–" if total is None else ("TLS" if mode == "tls" else "plain")
            print(f"| {what} | {shown_mode} | {vt:.2f} | {wt:.2f} | {ratio} | {vs} | {ws} | {max(rss[v]) / 1024:.1f} MiB | {max(rss[w]) / 1024:.1f} MiB |")
PY
