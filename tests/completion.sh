#!/usr/bin/env bash
# Checks qmtool's bash completion against qmtool itself: every sub-command that `qmtool --help`
# lists and every option of each is offered, and file names are offered where a file goes.
# Usage: tests/completion.sh QMTOOL COMPLETION_FILE
set -euo pipefail
qmtool=$(realpath "$1")
completion=$(realpath "$2")
framework=/usr/share/bash-completion/bash_completion
[ -f "$framework" ] || { echo "no $framework: install bash-completion" >&2; exit 1; }

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The words the completion offers for a command line whose last word is being typed.
offered() {
  bash -c 'source "$0"; source "$1"; shift
           COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
           _qmtool; printf "%s\n" "${COMPREPLY[@]}"' "$framework" "$completion" "$@" | sort
}

# The first words of the lines of a section of CLI11's help ("Subcommands:", "Options:").
section() {
  awk -v heading="$1" '$0 == heading { inside = 1; next } /^$/ { inside = 0 }
                       inside && /^  [^ ]/ { print $1 }'
}

commands=$("$qmtool" --help | section "Subcommands:" | sort)
[ -n "$commands" ] || fail "qmtool --help lists no sub-command"
expected=$(printf '%s\n' "$commands" -h --help --version | sort)
[ "$(offered qmtool '')" = "$expected" ] ||
  fail "after 'qmtool ' the completion offers: $(offered qmtool '' | tr '\n' ' ')"

for command in $commands; do
  options=$("$qmtool" "$command" --help | section "Options:" | tr ',' '\n' | sort)
  have=$(offered qmtool "$command" -)
  for option in $options; do
    grep -qx -- "$option" <<<"$have" || fail "qmtool $command: $option is not offered"
  done
done

# File names where a file goes: the argument of build, dump and check, the file of -o and of
# --data; none where a call, a pattern or a seed goes.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch sample.routes
for line in "qmtool build s" "qmtool dump s" "qmtool check s" "qmtool build x -o s" \
            "qmtool generate --output s" "qmtool import s" "qmtool export s" \
            "qmtool import x -o s" "qmtool lookup --data s" "qmtool find --json --data s" \
            "qmtool import x --header s" "qmtool diff s" "qmtool diff --json x s"; do
  read -ra words <<<"$line"
  [ "$(offered "${words[@]}")" = sample.routes ] || fail "'$line' does not offer sample.routes"
done
for line in "qmtool generate --seed s" "qmtool lookup s" "qmtool managed-by s" "qmtool find s"; do
  read -ra words <<<"$line"
  [ -z "$(offered "${words[@]}")" ] || fail "'$line' offers file names"
done

[ "$failures" -eq 0 ] || exit 1
echo "qmtool completion: $(wc -w <<<"$commands") sub-commands and their options offered"
