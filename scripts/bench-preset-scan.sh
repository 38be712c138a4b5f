#!/usr/bin/env bash
# Times the preset scan against find(1) on the same generated library of 100,000
# presets (built on the first run in $QUORVANE_PRESET_TREE, default
# /tmp/quorvane-preset-tree) and prints the ratio. Needs a build configured with
# -DQUORVANE_BUILD_BENCHMARKS=ON.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/benchmarks/QuorvaneBenchmarks
cmake --build build --target QuorvaneBenchmarks
export QUORVANE_PRESET_TREE="${QUORVANE_PRESET_TREE:-/tmp/quorvane-preset-tree}"
export QUORVANE_TRACE_FILE="${QUORVANE_TRACE_FILE:-/tmp/quorvane-bench-trace.log}"

report=$(mktemp)
trap 'rm -f "$report"' EXIT

xvfb-run -a "$binary" --benchmark_filter='PresetScan|FindTypeF|DuringScan' \
    --benchmark_out="$report" --benchmark_out_format=json

echo "files in the tree: $(find "$QUORVANE_PRESET_TREE" -type f | wc -l)"
python3 - "$report" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
scan, find = runs["BM_PresetScan"]["real_time"], runs["BM_FindTypeF"]["real_time"]
print(f"scan {scan:.1f} ms, find -type f {find:.1f} ms, ratio {scan / find:.2f} (bound 1.50)")
PY
