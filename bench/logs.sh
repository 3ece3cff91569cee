#!/usr/bin/env bash
# Whole-process benchmarks of qmtool annotate and cards on two generated logs of 1 000 000 QSOs
# each (written to a temporary directory and removed at the end) and the generated full-size
# list (seed 1): the full log (about 230 MB, QSOs of 12 to 20 fields, three in four of listed
# calls) and the short log (about 156 MB, nine fields a QSO as contest and digital-mode
# loggers write them, four in five of calls not in the list). Each is timed side by side in the
# same run with `cat LOG > /dev/null` and `wc -l LOG`, the floor of reading the log at all, and
# `grep -c -i '<eor>' LOG`, one pass that looks at every byte. Peak memory from /usr/bin/time.
# Usage: bench/logs.sh [BUILD_DIRECTORY] [QSOS]   (default: build/test, 1000000; the build
# needs the benchmarks, QM_BENCHMARKS; needs hyperfine and time)
set -euo pipefail
build="${1:-build/test}"
qsos="${2:-1000000}"
qmtool="$build/tools/qmtool/qmtool"
make_log="$build/bench/qm_make_log"
work=$(mktemp -d "${TMPDIR:-/tmp}/qm170-logs.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$qmtool" generate --seed 1 -o "$work/full.routes"
"$qmtool" build -q "$work/full.routes" -o "$work/QM170.OVL"
export QSLMAP="$work/"
# The stations: every call of the list that is no reference or text file.
awk '$1 !~ /^(#|\*)/ && $2 ~ /^(via|issue|not)$/ && !seen[$1]++ {print $1}' "$work/full.routes" \
  > "$work/calls"
echo "list: $(wc -l < "$work/calls") calls"

# Times the commands on one log, then measures their peak memory.
bench_log() {
  local shape=$1 log=$2
  local bytes
  bytes=$(stat -c %s "$log")
  echo
  echo "== $shape log: $qsos QSOs, $bytes bytes"
  # grep writes to a file: GNU grep stops at the first match when its output is /dev/null.
  hyperfine -N --style basic --warmup 2 --runs 10 --export-json "$work/logs.json" \
    -n "cat LOG > /dev/null" "sh -c 'cat $log > /dev/null'" \
    -n "wc -l LOG" "wc -l $log" \
    -n "grep -c -i '<eor>' LOG" "sh -c 'grep -c -i \"<eor>\" $log > $work/count'" \
    -n "qmtool annotate LOG > /dev/null" "sh -c '$qmtool annotate -q $log > /dev/null'" \
    -n "qmtool annotate LOG -o OUT" "$qmtool annotate -q $log -o $work/out.adi" \
    -n "qmtool cards LOG" "sh -c '$qmtool cards $log > /dev/null'" \
    -n "qmtool cards --csv --all LOG" "sh -c '$qmtool cards --csv --all $log > /dev/null'"
  echo
  sed -n 's/^ *"\(command\|median\)": "\{0,1\}\([^",]*\).*/\1 \2/p' "$work/logs.json" |
    awk -v bytes="$bytes" '$1 == "command" {sub(/^command /, ""); command = $0}
         $1 == "median" {printf "%-34s %8.3f s  %7.1f MB/s\n", command, $2, bytes / $2 / 1e6}'
  echo
  for command in "annotate -q LOG -o OUT" "cards LOG" "cards --csv --all LOG"; do
    arguments=${command//LOG/$log}
    arguments=${arguments//OUT/$work/out.adi}
    # shellcheck disable=SC2086 # the words of the command
    kilobytes=$(/usr/bin/time -f %M "$qmtool" $arguments 2>&1 >"$work/printed" | tail -n 1)
    awk -v command="qmtool $command" -v kilobytes="$kilobytes" \
      'BEGIN {printf "%-34s peak RSS %6.1f MB\n", command, kilobytes / 1024}'
  done
  rm -f "$work/out.adi"
}

"$make_log" "$work/calls" "$qsos" 1 > "$work/full.adi"
bench_log full "$work/full.adi"
rm -f "$work/full.adi"
"$make_log" "$work/calls" "$qsos" 1 short > "$work/short.adi"
bench_log short "$work/short.adi"
