#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints each Velmora/OpenSSL ratio of median CPU time
# (below 1 means Velmora is faster). Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target crypto_bench >/dev/null
out=build/default/bench/crypto_bench.json
build/default/bench/crypto_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out" --benchmark_out_format=json "$@"
/usr/bin/python3 - "$out" <<'PY'
import json, sys
medians = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        case, _, impl = b["run_name"].rpartition("_")
        medians.setdefault(case, {})[impl] = b["cpu_time"]
print("\n| case | Velmora | OpenSSL | ratio |\n|---|---|---|---|")
for case, t in medians.items():
    if "Velmora" in t and "OpenSSL" in t:
        unit = "us" if t["OpenSSL"] < 1e6 else "ms"
        scale = 1e3 if unit == "us" else 1e6
        print(f"| {case} | {t['Velmora'] / scale:.1f} {unit} | {t['OpenSSL'] / scale:.1f} {unit} | "
              f"{t['Velmora'] / t['OpenSSL']:.2f} |")
PY
