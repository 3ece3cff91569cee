#!/usr/bin/env bash
# Whole-process benchmarks of qmtool diff and check on full-size lists (20359 routes each), which
# a maintainer's monthly run should finish in well under a second:
#   two data files a few routes apart, beside GNU diff of the two route lists, their peer; the
#   same two as route lists (each built in memory first); two lists of other seeds, where nearly
#   every key changed; check of one data file. With an older qmtool given, its diff and check
#   of the same files are timed in the same run.
# Usage: bench/diff.sh [BUILD_DIRECTORY [OLDER_QMTOOL]]
#   (default: build/release; needs hyperfine)
set -euo pipefail
build="${1:-build/release}"
qmtool="$build/tools/qmtool/qmtool"
older="${2:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$qmtool" generate -q --seed 1 -o "$work/old.routes"
"$qmtool" generate -q --seed 2 -o "$work/other.routes"
# This month's issue: every 500th route line a manager further on.
awk '$2 == "via" && NF == 3 && $3 ~ /^[A-Z]+[0-9][A-Z]+$/ && ++n % 500 == 0 {$3 = $3 "X"} 1' \
  "$work/old.routes" >"$work/new.routes"
for list in old new other; do
  "$qmtool" build -q "$work/$list.routes" -o "$work/$list.OVL"
done
"$qmtool" diff "$work/old.OVL" "$work/new.OVL" >"$work/diff.txt" || [ $? -eq 1 ]
tail -n 1 "$work/diff.txt"

older_runs=()
if [ -n "$older" ]; then
  older_runs=(-n "older: diff of two data files" "$older diff $work/old.OVL $work/new.OVL"
    -n "older: check of a data file" "$older check $work/old.OVL")
fi
# diff exits with 1 when the issues differ: -i takes that as the run it is.
hyperfine -N -i --style basic --warmup 5 --runs 50 --export-json "$work/diff.json" \
  -n "GNU diff of two route lists" "diff $work/old.routes $work/new.routes" \
  -n "diff of two data files" "$qmtool diff $work/old.OVL $work/new.OVL" \
  -n "check of a data file" "$qmtool check $work/old.OVL" \
  "${older_runs[@]}" \
  -n "diff of two route lists" "$qmtool diff $work/old.routes $work/new.routes" \
  -n "diff --json of two route lists" "$qmtool diff --json $work/old.routes $work/new.routes" \
  -n "diff of two other lists" "$qmtool diff $work/old.OVL $work/other.OVL"
echo
sed -n 's/^ *"\(command\|median\)": "\{0,1\}\([^",]*\).*/\1 \2/p' "$work/diff.json" |
  awk '$1 == "command" {sub(/^command /, ""); command = $0}
       $1 == "median" {printf "%-36s %9.2f ms\n", command, $2 * 1e3}'
