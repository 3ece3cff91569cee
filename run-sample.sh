#!/usr/bin/env bash
# Builds qm170 and the bundled sample data, then starts qm170 on it. Arguments go to qm170.
set -euo pipefail
cd "$(dirname "$0")"
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
QSLMAP="$PWD/build/release/data/" exec build/release/src/qm170 "$@"
