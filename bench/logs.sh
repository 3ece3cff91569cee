#!/usr/bin/env bash
# Whole-process benchmarks of qmtool annotate and cards on three generated logs of QSOS QSOs
# each (written to a temporary directory and removed at the end) and the generated full-size
# list (seed 1): the full log (about 230 MB, QSOs of 12 to 20 fields, three in four of listed
# calls), the short log (about 156 MB, nine fields a QSO on a line as contest and digital-mode
# loggers write them, four in five of calls not listed) and the long log (about 810 MB, 42
# fields a QSO each on a line of its own, as a station logger exports them, four in five not
# listed). Each command is timed in the same run as its peer, `dd if=LOG of=OUT bs=1M
# conv=fsync`, a copy that syncs what it writes as annotate -o does, and as `cat LOG >
# /dev/null`, the floor of reading the log at all; with OLD_QMTOOL, another build's annotate and
# cards run in the same run too, for figures before and after a change. Medians, each as a
# multiple of the synced copy's; peak memory from /usr/bin/time. On a machine that others share,
# ROUNDS rounds of RUNS runs of each command, one command after another in each round.
# Usage: [ROUNDS=1] [RUNS=10] bench/logs.sh [BUILD_DIRECTORY] [QSOS] [OLD_QMTOOL]
#   (default: build/test, 1000000; the build needs the benchmarks, QM_BENCHMARKS; needs
#   hyperfine, time and python3)
set -euo pipefail
build="${1:-build/test}"
qsos="${2:-1000000}"
old="${3:-}"
rounds="${ROUNDS:-1}"
runs="${RUNS:-10}"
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

# The commands of one build, named with `tag`.
commands_of() {
  local tag=$1 binary=$2 log=$3
  printf '%s\n' \
    "$tag annotate LOG -o OUT" "$binary annotate -q $log -o $work/out.adi" \
    "$tag annotate LOG > /dev/null" "sh -c '$binary annotate -q $log > /dev/null'" \
    "$tag cards LOG" "sh -c '$binary cards $log > /dev/null'" \
    "$tag cards --all LOG" "sh -c '$binary cards --all $log > /dev/null'" \
    "$tag cards --csv --all LOG" "sh -c '$binary cards --csv --all $log > /dev/null'"
}

# Times the commands on one log, then measures their peak memory.
bench_log() {
  local shape=$1 log=$2
  local bytes
  bytes=$(stat -c %s "$log")
  echo
  echo "== $shape log: $qsos QSOs, $bytes bytes"
  local arguments=(-n "dd LOG OUT conv=fsync" "dd if=$log of=$work/copy bs=1M conv=fsync status=none"
                   -n "cat LOG > /dev/null" "sh -c 'cat $log > /dev/null'")
  local name command
  while IFS= read -r name && IFS= read -r command; do arguments+=(-n "$name" "$command"); done \
    < <(commands_of "qmtool" "$qmtool" "$log"; [ -z "$old" ] || commands_of "old" "$old" "$log")
  # Rounds of every command in turn, so that a change in the machine's load falls on all of
  # them alike; the median is of every run of every round.
  local round
  for ((round = 1; round <= rounds; round++)); do
    hyperfine -N --style basic --warmup 1 --runs "$runs" --export-json "$work/round$round.json" \
      "${arguments[@]}" > "$work/hyperfine.out"
  done
  echo
  python3 - "$bytes" "$work"/round*.json <<'END'
import json, statistics, sys
bytes, times = int(sys.argv[1]), {}
for path in sys.argv[2:]:
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
copy = None
for command, runs in times.items():
    median = statistics.median(runs)
    copy = copy or median
    print(f"{command:<34} {median:8.3f} s  {bytes / median / 1e6:7.1f} MB/s  "
          f"{median / copy:5.2f} x the synced copy  ({len(runs)} runs)")
END
  rm -f "$work"/round*.json
  echo
  for binary in "$qmtool" ${old:+"$old"}; do
    for command in "annotate -q LOG -o OUT" "cards LOG" "cards --all LOG" "cards --csv --all LOG"; do
      words=${command//LOG/$log}
      words=${words//OUT/$work/out.adi}
      # shellcheck disable=SC2086 # the words of the command
      kilobytes=$(/usr/bin/time -f %M "$binary" $words 2>&1 >"$work/printed" | tail -n 1)
      # The cards: the QSO lines of a list, the lines after the header of CSV.
      if [[ $command == *--csv* ]]; then
        cards=$(($(wc -l < "$work/printed") - 1))
      else
        cards=$(grep -c '^  ' "$work/printed" || true)
      fi
      awk -v command="$([ "$binary" = "$qmtool" ] && echo qmtool || echo old) $command" \
        -v kilobytes="$kilobytes" -v cards="$cards" \
        'BEGIN {printf "%-38s peak RSS %6.1f MB", command, kilobytes / 1024
                if (command ~ / cards / && cards > 0)
                  printf "  %s lines, %.1f MB a million", cards, kilobytes / 1024 / cards * 1e6
                printf "\n"}'
    done
  done
  rm -f "$work/out.adi" "$work/copy"
}

for shape in full short long; do
  "$make_log" "$work/calls" "$qsos" 1 $shape > "$work/$shape.adi"
  bench_log $shape "$work/$shape.adi"
  rm -f "$work/$shape.adi"
done
