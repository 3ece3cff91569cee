#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build for a number of seconds each, starting from its seeds
# in fuzz/corpus/<target>/. A crash, a sanitizer report, an input that runs longer than the
# timeout or a leak stops the run, leaves the input as build/fuzz/findings/<target>-* and fails
# the script. New inputs collect in build/fuzz/corpus/<target>/, so the seeds stay as they are.
# Usage: fuzz/run.sh [seconds per target, default 20] [parallel processes, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
processes=${2:-1}
mkdir -p build/fuzz/findings
for target in decoders header session adif; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=4096
           -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target-")
  if [ -f "fuzz/$target.dict" ]; then options+=(-dict="fuzz/$target.dict"); fi
  if [ "$processes" -gt 1 ]; then options+=(-fork="$processes"); fi
  echo "== ${target}_fuzzer for ${seconds}s"
  "build/fuzz/fuzz/${target}_fuzzer" "${options[@]}" "$corpus" "fuzz/corpus/$target"
done
