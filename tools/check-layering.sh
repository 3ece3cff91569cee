#!/bin/sh
# Checks that each part of the tree includes only the parts it may use:
#   main -> display, viewer -> lookup -> datafile -> base; console beside them, used by main,
#   display and viewer only. qmtool (tools/qmtool) uses base, datafile and lookup alone.
#   Unit tests (*_test.cc) may include anything.
# Usage: tools/check-layering.sh [top of the tree]; prints each offending include, fails if any.
top="${1:-$(dirname "$0")/..}"

allowed() {
  case "$1" in
    src/base) echo "base" ;;
    src/datafile) echo "base datafile" ;;
    src/lookup) echo "base datafile lookup" ;;
    src/console) echo "base console" ;;
    src/viewer) echo "base datafile console viewer" ;;
    src/display) echo "base datafile lookup console display" ;;
    src/main) echo "base datafile lookup console viewer display main" ;;
    tools/qmtool) echo "base datafile lookup" ;;
  esac
}

status=0
for dir in "$top"/src/*/ "$top"/tools/*/; do
  part=$(basename "$(dirname "$dir")")/$(basename "$dir")
  parts=$(allowed "$part")
  if [ -z "$parts" ]; then
    echo "$part: a part of the tree this check does not know"
    status=1
    continue
  fi
  for file in "$dir"*.h "$dir"*.cc; do
    [ -e "$file" ] || continue
    case "$file" in *_test.cc) continue ;; esac
    for included in $(sed -n 's|^#include "\([a-z_]*\)/.*|\1|p' "$file" | sort -u); do
      case " $parts " in
        *" $included "*) ;;
        *)
          echo "$part/$(basename "$file") includes $included/, which $(basename "$part") may not use"
          status=1
          ;;
      esac
    done
  done
done
exit $status
