#!/usr/bin/env bash
# Installs what the machine lacks, builds qm170 and the bundled sample data, then starts qm170 on it. Arguments go to qm170.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh
build=build/release
if [ ! -x "$build/src/qm170" ] || [ ! -f "$build/data/QM170.OVL" ]; then
  # The first build takes a while: say so, and let the build show its progress.
  echo "Building qm170 and the sample data (first run only)…"
  cmake --preset release >/dev/null
  cmake --build --preset release
else
  # Once built, only what changed is rebuilt, quietly; a failed build still shows why.
  if ! log=$(cmake --build --preset release 2>&1); then
    echo "$log" >&2
    exit 1
  fi
fi
QSLMAP="$PWD/$build/data/" exec "$build/src/qm170" "$@"
