#!/usr/bin/env bash
# Runs every benchmark program of the build and prints its results.
set -euo pipefail
build="${1:-build}"
export OMP_THREAD_LIMIT=1
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done
