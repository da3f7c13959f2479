#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset) and runs each one after the other for SECONDS
# (default 60), starting from its seed corpus in fuzz/corpus/<target>/.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# New inputs that reach new code go to build/fuzz/corpus/<target>/ (kept between runs, not in the
# repository). A crash, leak or hang is saved under fuzz/findings/<target>/; turn each into a
# regression test and copy its input into the seed corpus. Every run appends one line to
# fuzz/runs.tsv: when, target, seconds, executions, result.
# Exits non-zero when any target found something.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: fuzz/run.sh [SECONDS] [TARGET...]" >&2; exit 2; }

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null || { echo "fuzz build failed" >&2; exit 1; }

if (($# > 0)); then
  targets=("$@")
else
  mapfile -t targets < <(grep -v '^\s*$' build/fuzz/fuzz/fuzzers.txt)
fi

log=fuzz/runs.tsv
[[ -s "$log" ]] || printf 'when\ttarget\tseconds\texecutions\tresult\n' >"$log"

status=0
for t in "${targets[@]}"; do
  bin="build/fuzz/fuzz/$t"
  [[ -x "$bin" ]] || { echo "no such fuzz target: $t" >&2; status=1; continue; }
  seeds="fuzz/corpus/$t"
  work="build/fuzz/corpus/$t"
  findings="fuzz/findings/$t"
  mkdir -p "$seeds" "$work" "$findings"
  out="build/fuzz/$t.last.log"
  echo "== $t: ${seconds} s"
  # The machine is shared: lowest priority, one fuzzer at a time.
  nice -n 19 "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds" >"$out" 2>&1
  rc=$?
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$out" | tail -1)"
  if ((rc == 0)); then
    result=clean
  else
    result="finding (exit $rc): $(ls -t "$findings" | head -1)"
    status=1
    tail -40 "$out"
  fi
  printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$t" "$seconds" "${execs:-?}" "$result" >>"$log"
  echo "   ${execs:-?} executions, $result"
done
exit $status
