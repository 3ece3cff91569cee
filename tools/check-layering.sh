#!/bin/sh
# Checks that each part of the tree includes only the parts it may use.
#   src/:          main -> display, viewer -> lookup -> datafile -> base; console beside them,
#                  used by main, display and viewer only; qm170.cc at the top uses them all.
#   tools/qmtool/: common on base, datafile and lookup; readers on common; list (whose diff
#                  shows routes in the readers' words) and logs on readers; web on readers and
#                  list; nothing on logs or web but qmtool.cc.
#   Nothing outside the tests uses tests/support. Unit tests (*_test.cc) may include anything.
# An include names a part by its first folder, in either form ("lookup/route.h" or
# <lookup/route.h>), and may not climb ("../console/console.h", "lookup/../console/console.h");
# a file belongs to the part of the folder it sits in at any depth below it.
# Usage: tools/check-layering.sh [top of the tree]; prints each offending include, fails if any.
top="${1:-$(dirname "$0")/..}"
src_parts="base datafile lookup console viewer display main"
tool_parts="common list readers logs web"
known_parts="$src_parts $tool_parts support"

allowed() {
  case "$1" in
    src) echo "$src_parts" ;;
    src/base) echo "base" ;;
    src/datafile) echo "base datafile" ;;
    src/lookup) echo "base datafile lookup" ;;
    src/console) echo "base console" ;;
    src/viewer) echo "base datafile console viewer" ;;
    src/display) echo "base datafile lookup console display" ;;
    src/main) echo "base datafile lookup console viewer display main" ;;
    tools/qmtool) echo "base datafile lookup $tool_parts" ;;
    tools/qmtool/common) echo "base datafile lookup common" ;;
    tools/qmtool/list) echo "base datafile lookup common readers list" ;;
    tools/qmtool/readers) echo "base datafile lookup common readers" ;;
    tools/qmtool/logs) echo "base datafile lookup common readers logs" ;;
    tools/qmtool/web) echo "base datafile lookup common readers list web" ;;
  esac
}

# The part a file belongs to: its first folder below src/ or tools/qmtool/, or the top of either.
part_of() {
  case "$1" in
    src/*/*) echo "src/$(echo "${1#src/}" | cut -d/ -f1)" ;;
    src/*) echo "src" ;;
    tools/qmtool/*/*) echo "tools/qmtool/$(echo "${1#tools/qmtool/}" | cut -d/ -f1)" ;;
    tools/qmtool/*) echo "tools/qmtool" ;;
  esac
}

status=0
files=$(cd "$top" && find src tools/qmtool -type f \( -name '*.h' -o -name '*.cc' \) ! -name '*_test.cc' | sort)
for file in $files; do
  part=$(part_of "$file")
  parts=$(allowed "$part")
  if [ -z "$parts" ]; then
    echo "$file: in $part, a part of the tree this check does not know"
    status=1
    continue
  fi
  for path in $(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*|\1|p' "$top/$file" | sort -u); do
    # A path that climbs or steps in place could name any part behind a harmless first folder.
    case "/$path/" in
      */../* | */./*)
        echo "$file includes $path, which climbs out of the folders an include names"
        status=1
        continue
        ;;
    esac
    included=${path%%/*}
    [ "$included" = "$path" ] && continue
    case " $known_parts " in *" $included "*) ;; *) continue ;; esac
    case " $parts " in
      *" $included "*) ;;
      *)
        echo "$file includes $included/, which $(basename "$part") may not use"
        status=1
        ;;
    esac
  done
done
exit $status
