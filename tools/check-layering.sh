#!/bin/sh
# Checks that the parts of src/ include only the parts below them:
#   main -> display, viewer -> lookup -> datafile -> base; console beside them, used by main,
#   display and viewer only. Unit tests (*_test.cc) may include anything.
# Usage: tools/check-layering.sh [source directory]; prints each offending include, fails if any.
src="${1:-$(dirname "$0")/..}/src"

allowed() {
  case "$1" in
    base) echo "base" ;;
    datafile) echo "base datafile" ;;
    lookup) echo "base datafile lookup" ;;
    console) echo "base console" ;;
    viewer) echo "base datafile console viewer" ;;
    display) echo "base datafile lookup console display" ;;
    main) echo "base datafile lookup console viewer display main" ;;
  esac
}

status=0
for dir in "$src"/*/; do
  part=$(basename "$dir")
  parts=$(allowed "$part")
  if [ -z "$parts" ]; then
    echo "src/$part: a part of the tree this check does not know"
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
          echo "src/$part/$(basename "$file") includes $included/, which $part may not use"
          status=1
          ;;
      esac
    done
  done
done
exit $status
