#!/usr/bin/env bash
# Installs what the machine lacks, then builds everything and runs all tests. The last line says
# whether they passed; each skipped test is listed with its reason, and a line says so when the
# cluster-node test did not run for want of the node's source.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh
log=build/test/Testing/Temporary/LastTest.log
rm -f "$log"

# The cluster-node test is a CTest test only where the node's source lies in the folder that the
# build names (QM_CLUSTER_SOURCE_DIR, tests/CMakeLists.txt). QM_REQUIRE_CLUSTER_TEST=1 (CI)
# makes its absence an error before the build starts.
cmake --preset test >/dev/null
cluster_missing=
if ! ctest --test-dir build/test -N -L '^cluster$' | grep -q '^Total Tests: [1-9]'; then
  cluster_missing="the node's source (dxspider-*.tar.xz) is not in \
$(sed -n 's/^QM_CLUSTER_SOURCE_DIR:PATH=//p' build/test/CMakeCache.txt)"
  if [ -n "${QM_REQUIRE_CLUSTER_TEST:-}" ]; then
    echo "run-tests.sh: the cluster-node test cannot run: $cluster_missing" >&2
    exit 1
  fi
fi

status=0
cmake --workflow --preset test || status=$?

# A skipped GoogleTest test prints "file:line: Skipped" and then its reason.
if [ -f "$log" ]; then
  awk '/^\[ RUN      \] / { test = $4 }
       skipped { print "Skipped: " test ": " $0; skipped = 0 }
       /: Skipped$/ { skipped = 1 }' "$log"
fi
if [ -n "$cluster_missing" ]; then
  echo "run-tests.sh: the cluster-node test did not run: $cluster_missing"
fi
if [ "$status" -eq 0 ]; then
  echo "run-tests.sh: all tests passed"
else
  echo "run-tests.sh: FAILED (exit status $status); see above"
fi
exit "$status"
