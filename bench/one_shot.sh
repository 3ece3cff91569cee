#!/usr/bin/env bash
# A one-shot run of qm170 as a DX cluster runs it (`qm170 SH/QSL/NOPAGE CALL`, its output read
# from a pipe), against a static C++ hello (bench/hello.cc) and the write-only floor
# (bench/floor.cc), on the generated full-size list (seed 1): the median of 1000 runs each, in
# ten rounds of hyperfine, and the ratio to the hello. With QM170_BASELINE naming another qm170
# (the build before a change), that one runs in the same rounds too. Then the system calls of
# one one-shot run, by strace -c -f, and its opens of the data file, when strace is there.
# Usage: bench/one_shot.sh [BUILD_DIRECTORY [CALL]]   (default: build/release 3A4WO; needs
# hyperfine, python3 and g++). QMTOOL names another qmtool to build the list with,
# QM_BENCH_RUNS (1000) the runs of each, QM_BENCH_ROUNDS (10) the rounds they are run in.
set -euo pipefail
build="${1:-build/release}"
call="${2:-3A4WO}"
runs="${QM_BENCH_RUNS:-1000}"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

qmtool="${QMTOOL:-$build/tools/qmtool/qmtool}"
"$qmtool" generate --seed 1 -o "$work/full.routes"
"$qmtool" build "$work/full.routes" -o "$work/QM170.OVL"
export QSLMAP="$work/"

"${CXX:-g++}" -O2 -static "$here/hello.cc" -o "$work/built-hello"
"${CXX:-g++}" -O2 -static "$here/floor.cc" -o "$work/built-floor"
# Every program a fresh copy made the same way: how a binary's file lies in the page cache
# moves a run by tens of microseconds, and a copy starts faster than the file the linker wrote.
cp "$build/src/qm170" "$work/qm170"
cp "$work/built-hello" "$work/hello"
cp "$work/built-floor" "$work/floor"
commands=(-n "qm170 SH/QSL/NOPAGE $call" "$work/qm170 SH/QSL/NOPAGE $call")
if [ -n "${QM170_BASELINE:-}" ]; then
  cp "$QM170_BASELINE" "$work/qm170-baseline"
  commands+=(-n "baseline SH/QSL/NOPAGE $call" "$work/qm170-baseline SH/QSL/NOPAGE $call")
fi
commands+=(-n "static C++ hello" "$work/hello" -n "write-only floor" "$work/floor")

"$work/qm170" SH/QSL/NOPAGE "$call" | cat
# The runs in rounds, the order of the commands turned each round, so that a machine whose
# load drifts weighs on all of them alike.
rounds="${QM_BENCH_ROUNDS:-10}"
count=$((${#commands[@]} / 3))
for round in $(seq 1 "$rounds"); do
  turned=()
  for k in $(seq 0 $((count - 1))); do
    at=$(((k + round) % count * 3))
    turned+=("${commands[@]:at:3}")
  done
  hyperfine -N --style none --output=pipe --warmup 20 --runs $((runs / rounds)) \
    --export-json "$work/round-$round.json" "${turned[@]}"
done
echo
python3 - "$work"/round-*.json <<'REPORT'
import json, statistics, sys
times, ratios = {}, {}
for path in sys.argv[1:]:
    results = {r["command"]: r for r in json.load(open(path))["results"]}
    hello = results["static C++ hello"]["median"]
    for name, result in results.items():
        times.setdefault(name, []).extend(result["times"])
        ratios.setdefault(name, []).append(result["median"] / hello)
for name in times:
    print("%-32s median %7.1f us of %d runs, %5.3f x the hello (rounds: %5.3f to %5.3f)" % (
        name, statistics.median(times[name]) * 1e6, len(times[name]),
        statistics.median(times[name]) / statistics.median(times["static C++ hello"]),
        min(ratios[name]), max(ratios[name])))
REPORT

if command -v strace >/dev/null; then
  echo
  for program in qm170 ${QM170_BASELINE:+qm170-baseline} hello; do
    arguments=()
    [ "$program" = hello ] || arguments=(SH/QSL/NOPAGE "$call")
    strace -f -c -o "$work/$program.count" "$work/$program" "${arguments[@]}" | cat >/dev/null
    strace -f -e trace=openat -o "$work/$program.opens" "$work/$program" "${arguments[@]}" |
      cat >/dev/null
    echo "$program: $(awk '$NF == "total" {print $4}' "$work/$program.count") system calls," \
      "$(grep -c 'QM170.OVL' "$work/$program.opens" || true) opens of QM170.OVL"
    cat "$work/$program.count"
  done
else
  echo "strace is not installed: no count of system calls"
fi
