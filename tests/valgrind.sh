#!/usr/bin/env bash
# Runs the end-to-end tests under valgrind's memcheck, together with every qm170 process they
# start; any memory error, or a leak that nothing points to, fails the run.
# Usage: tests/valgrind.sh [build directory, default build/memcheck]
# The build must link qm170 dynamically (the memcheck preset), or memcheck cannot see its heap.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/memcheck}
exec valgrind --tool=memcheck --quiet --error-exitcode=99 \
  --leak-check=full --errors-for-leak-kinds=definite \
  --trace-children=yes \
  "$build/tests/qm_tests" \
  --gtest_filter='BinaryTest.*:SessionTest.*:BrowseTest.*:ViewerTest.*:FuzzCorpusTest.*:DataFaultTest.*:InputFaultTest.*:DiskFaultTest.*:ProcessTest.*'
