#!/usr/bin/env bash
# Checks that two qmtool binaries write the same annotate and cards output, byte for byte, with
# the same messages and exit status: on the logs of the tests and the fuzz seeds, a generated
# log of a million QSOs of each shape and RANDOM_LOGS generated logs of a few hundred QSOs, a
# third of them damaged (bytes overwritten with "<", ">", ":", digits, NUL or blanks; cut short).
# Usage: bench/logs_unchanged.sh OLD_QMTOOL NEW_QMTOOL [BUILD_DIRECTORY] [RANDOM_LOGS]
#   (BUILD_DIRECTORY has qm_make_log, as bench/logs.sh needs it; default build/release, 1000)
set -euo pipefail
old=$1
new=$2
build="${3:-build/release}"
random_logs="${4:-1000}"
make_log="$build/bench/qm_make_log"
work=$(mktemp -d "${TMPDIR:-/tmp}/qm170-unchanged.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$new" generate --seed 1 -o "$work/full.routes" > /dev/null
"$new" build -q "$work/full.routes" -o "$work/QM170.OVL"
export QSLMAP="$work/"
awk '$1 !~ /^(#|\*)/ && $2 ~ /^(via|issue|not)$/ && !seen[$1]++ {print $1}' "$work/full.routes" \
  > "$work/calls"

compared=0
differ=0
# Runs both binaries with the same arguments; the output of -o is compared too.
same() {
  local label=$1
  shift
  local status_old=0 status_new=0
  "$old" "${@//OUT/$work/old.out}" > "$work/old.stdout" 2> "$work/old.stderr" || status_old=$?
  "$new" "${@//OUT/$work/new.out}" > "$work/new.stdout" 2> "$work/new.stderr" || status_new=$?
  sed -i "s|$work/old.out|OUT|g" "$work/old.stderr"
  sed -i "s|$work/new.out|OUT|g" "$work/new.stderr"
  compared=$((compared + 1))
  if [ "$status_old" != "$status_new" ] || ! cmp -s "$work/old.stdout" "$work/new.stdout" ||
    ! cmp -s "$work/old.stderr" "$work/new.stderr" ||
    { [ -e "$work/old.out" ] && ! cmp -s "$work/old.out" "$work/new.out"; }; then
    differ=$((differ + 1))
    echo "differs: $label: $*"
  fi
  rm -f "$work/old.out" "$work/new.out"
}

every_command() {
  local log=$1
  same "$log" annotate "$log" -o OUT
  same "$log" annotate --lenient --overwrite "$log"
  same "$log" annotate --current "$log"
  for options in "" "--csv" "--all" "--csv --all" "--lenient --all"; do
    # shellcheck disable=SC2086 # the words of the options
    same "$log" cards $options "$log"
  done
}

# Overwrites a few bytes of a log and sometimes cuts it short, as $RANDOM seeded with `seed`
# says.
damage() {
  local log=$1 seed=$2
  RANDOM=$seed
  local size
  size=$(stat -c %s "$log")
  local bytes=('<' '>' ':' '9' ' ' '\0' 'E')
  for _ in 1 2 3 4 5; do
    local at=$(((RANDOM * 32768 + RANDOM) % size))
    printf '%b' "${bytes[RANDOM % ${#bytes[@]}]}" | dd of="$log" bs=1 seek="$at" conv=notrunc status=none
  done
  if ((RANDOM % 2)); then truncate -s $(((RANDOM * 32768 + RANDOM) % size)) "$log"; fi
}

for log in tools/qmtool/logs/testdata/*.adi fuzz/corpus/adif/*; do every_command "$log"; done
for shape in full short long; do
  "$make_log" "$work/calls" 1000000 1 $shape > "$work/million.adi"
  every_command "$work/million.adi"
done
rm -f "$work/million.adi"
for ((seed = 1; seed <= random_logs; seed++)); do
  shapes=(full short long)
  shape=${shapes[seed % 3]}
  "$make_log" "$work/calls" $((50 + seed % 300)) "$seed" "$shape" > "$work/random.adi"
  if ((seed / 3 % 3 == 0)); then damage "$work/random.adi" "$seed"; fi
  every_command "$work/random.adi"
done
echo "$compared runs compared, $differ differ"
[ "$differ" = 0 ]
