#!/usr/bin/env bash
# Whole-process benchmarks of qmtool's readers on the generated full-size list (seed 1), with
# qm170's one-shot lookup of the same call in the same run:
#   lookup of one call beside `qm170 CALL`, managed-by and a prefix find over the full list,
#   and lookup of 1000 calls in one run.
# Usage: bench/readers.sh [BUILD_DIRECTORY]   (default: build/release; needs hyperfine)
set -euo pipefail
build="${1:-build/release}"
qm170="$build/src/qm170"
qmtool="$build/tools/qmtool/qmtool"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$qmtool" generate --seed 1 -o "$work/full.routes"
"$qmtool" build "$work/full.routes" -o "$work/QM170.OVL"
export QSLMAP="$work/"

# A station with several routes, one of them a reference that is followed up; the manager that
# handles the most stations; 1000 keys spread over the index.
call=$(awk '$2 == "via" && $3 ~ /^\*/ {print $1}' "$work/full.routes" |
       sort | uniq -c | sort -k1,1nr -k2 | awk 'NR == 1 {print $2}')
manager=$(awk '$2 == "via" && $3 ~ /^[A-Z]+[0-9][A-Z]+$/ && NF == 3 {print $3}' "$work/full.routes" |
          sort | uniq -c | sort -k1,1nr -k2 | awk 'NR == 1 {print $2}')
calls=$(awk '$1 !~ /^#|^header|^date/ && NF && !seen[$1]++ {print $1}' "$work/full.routes" |
        awk 'NR % 16 == 1' | head -n 1000 | tr '\n' ' ')
echo "call: $call  manager: $manager  prefix: VP8*  calls: $(wc -w <<<"$calls")"

# Each group is one hyperfine run, so that its figures compare. At the end, the median of each
# command in microseconds; on a shared machine the median is steadier than the mean.
hyperfine -N --style basic --warmup 50 --runs 1000 --export-json "$work/one.json" \
  -n "qm170 $call" "$qm170 $call" \
  -n "qmtool lookup $call" "$qmtool lookup $call" \
  -n "qmtool lookup --json $call" "$qmtool lookup --json $call"
hyperfine -N --style basic --warmup 20 --runs 300 --export-json "$work/full.json" \
  -n "qmtool managed-by $manager" "$qmtool managed-by $manager" \
  -n "qmtool find VP8*" "$qmtool find VP8*" \
  -n "qmtool lookup (1000 calls)" "$qmtool lookup $calls"
echo
sed -n 's/^ *"\(command\|median\)": "\{0,1\}\([^",]*\).*/\1 \2/p' "$work/one.json" "$work/full.json" |
  awk '$1 == "command" {sub(/^command /, ""); command = $0}
       $1 == "median" {printf "%-32s %9.1f us\n", command, $2 * 1e6}'
