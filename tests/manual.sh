#!/usr/bin/env bash
# Checks that qmtool(1) documents what qmtool itself lists: a section for every sub-command of
# `qmtool --help`, naming each long option of that sub-command; and that each command of its
# EXAMPLES is a line of its own as man shows the page.
# Usage: tests/manual.sh QMTOOL MANUAL_SOURCE
set -euo pipefail
qmtool=$1
manual=$2

# The first words of the lines of a section of CLI11's help ("Subcommands:", "Options:").
section() {
  awk -v heading="$1" '$0 == heading { inside = 1; next } /^$/ { inside = 0 }
                       inside && /^  [^ ]/ { print $1 }'
}

failures=0
commands=$("$qmtool" --help | section "Subcommands:")
[ -n "$commands" ] || { echo "FAILED: qmtool --help lists no sub-command" >&2; exit 1; }
for command in $commands; do
  # The sub-command's section: from its "## name" heading to the next heading.
  text=$(awk -v heading="## $command" '$0 == heading { inside = 1; next }
                                       /^##? / { inside = 0 } inside' "$manual")
  if [ -z "$text" ]; then
    echo "FAILED: $manual has no section '## $command'" >&2
    failures=$((failures + 1))
    continue
  fi
  for option in $("$qmtool" "$command" --help | section "Options:" | tr ',' '\n' | grep -e '^--'); do
    [ "$option" = --help ] && continue
    if ! grep -qF -e "*$option*" <<<"$text"; then
      echo "FAILED: the section '## $command' of $manual does not name $option" >&2
      failures=$((failures + 1))
    fi
  done
done
# The EXAMPLES section as man renders it, blanks at the start of each line dropped.
rendered=$(scdoc <"$manual" | LC_ALL=C MANWIDTH=200 man -l - 2>/dev/null |
           sed -n '/^EXAMPLES/,/^SEE ALSO/s/^ *//p')
# The examples: the lines of literal blocks and indented lines.
examples=$(awk '/^# EXAMPLES/ { inside = 1; next } /^# / { inside = 0 }
                inside && /^```/ { literal = !literal; next }
                inside && (literal || sub(/^\t/, ""))' "$manual")
[ -n "$examples" ] || { echo "FAILED: $manual has no example under EXAMPLES" >&2; exit 1; }
while IFS= read -r example; do
  if ! grep -qxF -e "$example" <<<"$rendered"; then
    echo "FAILED: man does not show the example '$example' as a line of its own" >&2
    failures=$((failures + 1))
  fi
done <<<"$examples"

[ "$failures" -eq 0 ] || exit 1
echo "qmtool(1): $(wc -w <<<"$commands") sub-commands and their options documented"
