#!/usr/bin/env bash
# The tree's C++ held to .clang-format and .clang-tidy: fails on a file that is not formatted
# or on any finding of clang-tidy's checks, in the sources of src/ and tools/ and the headers
# they include. Usage: tools/lint.sh [BUILD_DIR], a configured build that holds
# compile_commands.json (default build/test).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
# One version of both tools, the one tools/install-packages.sh installs.
format=clang-format-14
tidy=clang-tidy-14

mapfile -t files < <(git ls-files '*.cc' '*.h' | grep -E '^(src|tools|tests|bench|fuzz)/')
echo "lint: $format over ${#files[@]} files"
"$format" --dry-run -Werror "${files[@]}"

[ -f "$build/compile_commands.json" ] || {
  echo "lint: no $build/compile_commands.json; configure a build first (cmake --preset test)" >&2
  exit 1
}
mapfile -t sources < <(git ls-files 'src/*.cc' 'tools/*.cc')
echo "lint: $tidy over ${#sources[@]} sources and the headers of src/ and tools/ they include"
# The header filter is anchored to this tree, so that no header of the system's is checked;
# .clang-tidy makes every finding an error.
run-clang-tidy-14 -clang-tidy-binary "$(command -v "$tidy")" -p "$build" -j "$(nproc)" -quiet \
  -header-filter="^$PWD/(src|tools)/" "${sources[@]/#/$PWD/}" \
  >"$build/clang-tidy.log" 2>&1 || {
  grep -E '(warning|error):' "$build/clang-tidy.log" >&2 || cat "$build/clang-tidy.log" >&2
  echo "lint: clang-tidy found the problems above" >&2
  exit 1
}
echo "lint: clean"
