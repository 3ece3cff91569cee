#!/usr/bin/env bash
# Checks that the qm170 binary holds what qm170 uses and nothing of the tests or of qmtool
# alone: no in-memory file system, no recording file system, no memory console device.
# Usage: tests/binary_contents.sh QM170_BINARY
set -euo pipefail
symbols=$(nm -C "$1")
# The symbols are there to look at: the program's own entry is among them.
grep -q 'qm::RunProgram' <<<"$symbols" || { echo "FAILED: $1 has no symbols to check" >&2; exit 1; }
if grep -E 'MemoryFileSystem|MemoryFile\b|RecordingFileSystem|Memory(Input|Output)|Memory.*Device' \
    <<<"$symbols"; then
  echo "FAILED: $1 holds the symbols above, which only qmtool or the tests use" >&2
  exit 1
fi
