#!/usr/bin/env bash
# Installs what the machine lacks, builds qm170 and the bundled sample data, then starts qm170 on it. Arguments go to qm170.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
QSLMAP="$PWD/build/release/data/" exec build/release/src/qm170 "$@"
