#!/usr/bin/env bash
# Runs the benchmarks one after another (never in parallel, so they do not disturb each other), then prints
# the table of every comparison. Exits non-zero when any benchmark missed its target or failed.
# Usage: run-benches.sh <summary file> <benchmark>...
set -u
summary=$1
shift
: >"$summary"
status=0
failed=()
for bench in "$@"; do
    if ! QT_QPA_PLATFORM=offscreen CLAWPLAY_BENCH_SUMMARY="$summary" "$bench"; then
        status=1
        failed+=("$(basename "$bench")")
    fi
done
echo
echo "== Benchmark summary ($(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg) at the end) =="
echo "| benchmark | ours | reference | ratio | target | verdict | load |"
cat "$summary"
if [ "$status" -ne 0 ]; then
    echo "Missed or failed: ${failed[*]}"
fi
exit "$status"
