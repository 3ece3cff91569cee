#!/usr/bin/env bash
# Checks that two qmtool binaries write the same diff and check output, byte for byte, with the
# same messages and exit status. diff (plain, --csv and --json) on pairs of data files and route
# lists: the same file, one route changed, keys added and removed (the first and last of the
# index among them), a changed reference (*CALL) whose naming keys are told, the header alone
# changed, the monthly renumbering, and RANDOM_PAIRS full-size pairs of random seeds and random
# edits. check on the good files, the fuzz seeds and DAMAGED_FILES data files with bytes
# overwritten in every region or cut short; diff of damaged files against a good one too.
# Usage: bench/lists_unchanged.sh OLD_QMTOOL NEW_QMTOOL [RANDOM_PAIRS] [DAMAGED_FILES]
#   (defaults 20 and 300)
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
random_pairs="${3:-20}"
damaged_files="${4:-300}"
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qm170-lists-unchanged.XXXXXX")
# Kept when something differs, with the damaged files that did.
compared=0
differ=0
trap '[ "$differ" -gt 0 ] || rm -rf "$work"' EXIT

# Runs both binaries with the same arguments and compares what they write and how they end.
same() {
  local status_old=0 status_new=0
  "$old" "$@" > "$work/old.stdout" 2> "$work/old.stderr" || status_old=$?
  "$new" "$@" > "$work/new.stdout" 2> "$work/new.stderr" || status_new=$?
  compared=$((compared + 1))
  if [ "$status_old" != "$status_new" ] || ! cmp -s "$work/old.stdout" "$work/new.stdout" ||
    ! cmp -s "$work/old.stderr" "$work/new.stderr"; then
    differ=$((differ + 1))
    echo "differs: $*"
  fi
}

diff_pair() {
  for options in "" --csv --json; do
    # shellcheck disable=SC2086 # the option, or none
    same diff $options "$1" "$2"
  done
}

build() { "$new" build -q "$1" -o "$2" > /dev/null 2>&1 || true; }

cd "$work"
"$new" generate -q --seed 1 -o base.routes
build base.routes base.OVL
routes() { grep -v '^#\|^header\|^date' base.routes; }

# One route changed, near the middle.
awk '$2 == "via" && ++n == 8000 {$3 = $3 "X"} 1' base.routes > route.routes
# Keys added before the first and after the last (two single-route keys of the middle make room
# in the full index), and the first plain key and the last removed.
once=$(routes | awk '{n[$1]++} END {for (k in n) if (n[k] == 1 && k !~ /^\*/) print k}' |
  LC_ALL=C sort | awk 'NR == 5000 || NR == 9000')
awk -v once="$once" 'BEGIN {split(once, drop, "\n"); for (k in drop) dropped[drop[k]] = 1}
     !($1 in dropped)' base.routes > added.routes
echo "*0A via K1ABC" >> added.routes
echo "ZZZZ9Z via K1ABC" >> added.routes
first=$(routes | LC_ALL=C sort | awk '$1 !~ /^\*/ && !found {print $1; found = 1}')
last=$(routes | LC_ALL=C sort | awk 'END {print $1}')
awk -v first="$first" -v last="$last" '$1 != first && $1 != last' base.routes > removed.routes
# A reference changed: the keys that name it are told.
reference=$(routes | awk '$1 ~ /^\*/ && !found {print $1; found = 1}')
awk -v ref="$reference" '$1 == ref && !done {$0 = $0 " CHANGED"; done = 1} 1' base.routes \
  > reference.routes
# The header alone.
sed 's/^header 3 = .*/header 3 = Another edition/' base.routes > header.routes
# The month on: every route one issue further back, a new current issue.
awk '/^date / {$2 = $2 - 1; print; next}
     /^(#|header)/ || NF < 2 {print; next}
     $2 == "issue" {$3 = $3 - 1; print; next}
     {key = $1; $1 = ""; print key " issue 169" $0}' base.routes > month.routes
sed -i '0,/^date /s//date 170 = 15 JAN 27\ndate /' month.routes
for list in route added removed reference header month; do
  build "$list.routes" "$list.OVL"
  diff_pair base.OVL "$list.OVL"
  diff_pair "$list.OVL" base.OVL
done
diff_pair base.OVL base.OVL
diff_pair base.routes month.routes

# Full-size pairs: other seeds, and random edits of the base list (lines dropped, words
# changed, lines doubled).
for ((k = 1; k <= random_pairs; k++)); do
  "$new" generate -q --seed $((k + 1)) -o seed.routes
  build seed.routes seed.OVL
  diff_pair base.OVL seed.OVL
  awk -v seed="$k" 'BEGIN {srand(seed)}
       /^(#|header|date)/ {print; next}
       {r = rand()}
       r < 0.01 {next}
       r < 0.02 {$NF = $NF "Q"}
       r < 0.025 {print}
       {print}' base.routes > edited.routes
  build edited.routes edited.OVL
  diff_pair base.OVL edited.OVL
  diff_pair edited.OVL seed.OVL
done

# check on the good files and the fuzz seeds.
for file in ./*.OVL "$here"/fuzz/corpus/header/* "$here"/fuzz/corpus/decoders/*; do
  same check "$file"
done
# Damaged files: a few bytes overwritten in the index, the header blocks, the text blocks or the
# cells, or the file cut short.
size=$(stat -c %s base.OVL)
RANDOM=1
for ((k = 1; k <= damaged_files; k++)); do
  cp base.OVL damaged.OVL
  case $((k % 5)) in
    0) truncate -s $(((RANDOM * 32768 + RANDOM) % size)) damaged.OVL ;;
    1) region=(221 264666) ;;
    2) region=(264936 504) ;;
    3) region=(265440 91000) ;;
    4) region=(356499 $((size - 356499))) ;;
  esac
  if [ $((k % 5)) != 0 ]; then
    for ((b = 0; b < 1 + RANDOM % 4; b++)); do
      offset=$((region[0] + (RANDOM * 32768 + RANDOM) % region[1]))
      printf %b "\\x$(printf %02x $((RANDOM % 256)))" |
        dd of=damaged.OVL bs=1 seek="$offset" conv=notrunc status=none
    done
  fi
  before=$differ
  same check damaged.OVL
  same diff base.OVL damaged.OVL
  same diff damaged.OVL base.OVL
  [ "$differ" -eq "$before" ] || cp damaged.OVL "differs-$k.OVL"
done

echo "$compared runs compared, $differ differ"
[ "$differ" -eq 0 ] || echo "the files are kept in $work"
[ "$differ" -eq 0 ]
