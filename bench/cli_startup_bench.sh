#!/usr/bin/env bash
# The command line's start-up: `velmora --version` beside `curl --version`, wall time per run
# (fork, exec, dynamic linking, print, exit). Blocks of RUNS starts alternate between the two;
# median block of BLOCKS, ratio velmora / curl.
# Usage: bench/cli_startup_bench.sh   (RUNS=100 BLOCKS=7 by default; builds velmora)
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-100}
BLOCKS=${BLOCKS:-7}

cmake --preset default >/dev/null
cmake --build --preset default --target velmora >/dev/null
velmora=$PWD/build/default/app/velmora
curl=$(command -v curl)

# Microseconds per run of one block of RUNS starts.
block() {
  local start end i
  start=$(date +%s%N)
  for ((i = 0; i < RUNS; i++)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $(((end - start) / 1000 / RUNS))
}

v=() c=()
for ((b = 0; b < BLOCKS; b++)); do
  if ((b % 2)); then c+=("$(block "$curl" --version)"); v+=("$(block "$velmora" --version)")
  else v+=("$(block "$velmora" --version)"); c+=("$(block "$curl" --version)"); fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
vm=$(median "${v[@]}") cm=$(median "${c[@]}")
awk -v v="$vm" -v c="$cm" -v runs="$RUNS" -v blocks="$BLOCKS" 'BEGIN {
  printf "median of %d blocks of %d starts each; wall time per start\n", blocks, runs
  printf "| command | time | ratio |\n|---|---|---|\n"
  printf "| curl --version | %.2f ms | 1.00 |\n", c / 1000
  printf "| velmora --version | %.2f ms | %.2f |\n", v / 1000, v / c
}'
