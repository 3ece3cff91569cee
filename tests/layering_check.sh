#!/usr/bin/env bash
# Checks tools/check-layering.sh itself on a copy of the tree: the copy as it stands passes, and
# an include that crosses a layer, planted in the copy, fails with that file and part named.
# Usage: tests/layering_check.sh TOP_OF_THE_TREE
set -euo pipefail
top=$(realpath "$1")
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$top/src" "$top/tools" "$copy/"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Runs the check on the copy; sets `output` and `status`.
check() {
  status=0
  output=$(sh "$top/tools/check-layering.sh" "$copy" 2>&1) || status=$?
}

check
[ "$status" -eq 0 ] || fail "the tree as it stands fails the check: $output"

# file planted | part it includes | the report the check must give ("" when it must pass)
while IFS='|' read -r file part report; do
  printf '#include "%s/planted.h"\n' "$part" >"$copy/$file"
  check
  rm "$copy/$file"
  if [ -z "$report" ]; then
    [ "$status" -eq 0 ] || fail "$file including $part/ fails the check: $output"
  else
    [ "$status" -ne 0 ] || fail "$file including $part/ passes the check"
    grep -qxF "$report" <<<"$output" || fail "$file including $part/: no \"$report\" in: $output"
  fi
done <<'CASES'
tools/qmtool/planted.cc|console|tools/qmtool/planted.cc includes console/, which qmtool may not use
tools/qmtool/planted.h|display|tools/qmtool/planted.h includes display/, which qmtool may not use
tools/qmtool/planted.cc|viewer|tools/qmtool/planted.cc includes viewer/, which qmtool may not use
src/datafile/planted.h|viewer|src/datafile/planted.h includes viewer/, which datafile may not use
src/datafile/planted.cc|console|src/datafile/planted.cc includes console/, which datafile may not use
tools/qmtool/planted_test.cc|console|
tools/qmtool/planted.cc|lookup|
CASES

exit $((failures > 0))
