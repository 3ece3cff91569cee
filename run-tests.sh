#!/usr/bin/env bash
# Installs what the machine lacks, then builds everything and runs all tests. The last line says
# whether they passed; each skipped test is listed with its reason, and a line says so when the
# cluster-node test did not run for want of the node's source.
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
# The cluster-node test is a CTest test only where the node's source is beside the checkout.
shopt -s nullglob
cluster_source=(../shared/dxspider/dxspider-*.tar.xz)
if [ ${#cluster_source[@]} -eq 0 ]; then
  echo "run-tests.sh: the cluster-node test did not run: the node's source" \
    "(dxspider-*.tar.xz) is not in ../shared/dxspider beside the checkout"
fi
if [ "$status" -eq 0 ]; then
  echo "run-tests.sh: all tests passed"
else
  echo "run-tests.sh: FAILED (exit status $status); see above"
fi
exit "$status"
