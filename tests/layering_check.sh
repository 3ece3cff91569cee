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

# file planted | include line | the report the check must give ("" when it must pass)
while IFS='|' read -r file line report; do
  mkdir -p "$(dirname "$copy/$file")"
  printf '%s\n' "$line" >"$copy/$file"
  check
  rm "$copy/$file"
  if [ -z "$report" ]; then
    [ "$status" -eq 0 ] || fail "$file with $line fails the check: $output"
  else
    [ "$status" -ne 0 ] || fail "$file with $line passes the check"
    grep -qxF "$report" <<<"$output" || fail "$file with $line: no \"$report\" in: $output"
  fi
done <<'CASES'
tools/qmtool/common/planted.cc|#include "console/console.h"|tools/qmtool/common/planted.cc includes console/, which common may not use
tools/qmtool/readers/planted.h|#include <display/display.h>|tools/qmtool/readers/planted.h includes display/, which readers may not use
tools/qmtool/list/planted.cc|  #  include "viewer/viewer.h"|tools/qmtool/list/planted.cc includes viewer/, which list may not use
tools/qmtool/web/deeper/planted.cc|#include "logs/cards.h"|tools/qmtool/web/deeper/planted.cc includes logs/, which web may not use
tools/qmtool/common/planted.h|#include "list/route_list.h"|tools/qmtool/common/planted.h includes list/, which common may not use
tools/qmtool/common/planted.cc|#include <readers/find.h>|tools/qmtool/common/planted.cc includes readers/, which common may not use
tools/qmtool/list/planted.cc|#include "logs/cards.h"|tools/qmtool/list/planted.cc includes logs/, which list may not use
tools/qmtool/list/planted.cc|#include "web/web_api.h"|tools/qmtool/list/planted.cc includes web/, which list may not use
tools/qmtool/readers/planted.cc|#include "list/builder.h"|tools/qmtool/readers/planted.cc includes list/, which readers may not use
tools/qmtool/readers/planted.cc|#include "web/web_api.h"|tools/qmtool/readers/planted.cc includes web/, which readers may not use
tools/qmtool/logs/planted.cc|#include "list/builder.h"|tools/qmtool/logs/planted.cc includes list/, which logs may not use
tools/qmtool/logs/planted.cc|#include "web/web_api.h"|tools/qmtool/logs/planted.cc includes web/, which logs may not use
tools/qmtool/web/planted.cc|#include "support/test_logs.h"|tools/qmtool/web/planted.cc includes support/, which web may not use
tools/qmtool/planted.cc|#include "console/console.h"|tools/qmtool/planted.cc includes console/, which qmtool may not use
tools/qmtool/elsewhere/planted.cc|#include "base/text.h"|tools/qmtool/elsewhere/planted.cc: in tools/qmtool/elsewhere, a part of the tree this check does not know
src/datafile/planted.h|#include "viewer/viewer.h"|src/datafile/planted.h includes viewer/, which datafile may not use
src/datafile/deeper/planted.cc|#include <console/console.h>|src/datafile/deeper/planted.cc includes console/, which datafile may not use
src/lookup/planted.cc|#include "common/list_ends.h"|src/lookup/planted.cc includes common/, which lookup may not use
src/datafile/planted.cc|#include "../console/console.h"|src/datafile/planted.cc includes ../console/console.h, which climbs out of the folders an include names
src/datafile/planted.h|#include "lookup/../console/console.h"|src/datafile/planted.h includes lookup/../console/console.h, which climbs out of the folders an include names
tools/qmtool/list/planted.cc|#include <./web/web_api.h>|tools/qmtool/list/planted.cc includes ./web/web_api.h, which climbs out of the folders an include names
src/main/planted.cc|#include "display.h"|
src/planted.cc|#include "main/session.h"|
tools/qmtool/common/planted_test.cc|#include "console/console.h"|
tools/qmtool/web/planted.cc|#include "list/check.h"|
tools/qmtool/logs/planted.cc|#include "readers/route_words.h"|
tools/qmtool/list/planted.cc|#include "readers/json_output.h"|
tools/qmtool/list/planted.cc|#include <list>|
tools/qmtool/common/planted.cc|#include <boost/beast/http.hpp>|
tools/qmtool/planted.cc|#include "web/serve_command.h"|
CASES

exit $((failures > 0))
