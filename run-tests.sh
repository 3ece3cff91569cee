#!/usr/bin/env bash
# Installs what the machine lacks, then builds everything and runs all tests. The last line says
# whether they passed; each skipped test is listed with its reason.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh
log=build/test/Testing/Temporary/LastTest.log
rm -f "$log"
status=0
cmake --workflow --preset test || status=$?

# A skipped GoogleTest test prints "file:line: Skipped" and then its reason.
if [ -f "$log" ]; then
  awk '/^\[ RUN      \] / { test = $4 }
       skipped { print "Skipped: " test ": " $0; skipped = 0 }
       /: Skipped$/ { skipped = 1 }' "$log"
fi
if [ "$status" -eq 0 ]; then
  echo "run-tests.sh: all tests passed"
else
  echo "run-tests.sh: FAILED (exit status $status); see above"
fi
exit "$status"
