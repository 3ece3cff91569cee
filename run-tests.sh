#!/usr/bin/env bash
# Installs what the machine lacks, then builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh
cmake --workflow --preset test
