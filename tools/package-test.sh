#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree, checks it with lintian, installs it
# on this machine, runs the installed programs, then purges it and checks that nothing of it is
# left. Needs root (it installs the package). Usage: tools/package-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

if [ "$(id -u)" -ne 0 ]; then
  echo "package-test: must run as root: it installs and removes the package" >&2
  exit 1
fi

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

fail() {
  echo "package-test: FAILED: $*" >&2
  exit 1
}

work=$(mktemp -d /tmp/qm170-package.XXXXXX)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then apt_get purge -y qm170 >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The build runs in a copy, so that it leaves nothing behind in the source tree (the package's
# files land next to the copy, in $work).
echo "== package-test: building the package"
mkdir "$work/qm170"
tar -C "$source_dir" --exclude=./.git --exclude=./build --exclude='./obj-*' \
  --exclude=./debian/qm170 --exclude=./debian/.debhelper -cf - . | tar -C "$work/qm170" -xf -
apt_get build-dep -y "$work/qm170" >/dev/null
if ! (cd "$work/qm170" && DEB_BUILD_OPTIONS="parallel=8 ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  fail "dpkg-buildpackage"
fi
shopt -s nullglob
debs=("$work"/qm170_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one qm170_*.deb, found ${#debs[@]}"
deb=${debs[0]}
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)

echo "== package-test: lintian"
lintian --fail-on error --display-info "$deb"

echo "== package-test: installing $(basename "$deb")"
apt_get install -y "$deb"
installed=yes
mapfile -t files < <(dpkg-query -L qm170)

# From here on only the installed programs run: a clean PATH, outside the source tree.
cd "$work"
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
[ "$(command -v qm170)" = /usr/bin/qm170 ] || fail "qm170 is not /usr/bin/qm170"
[ "$(command -v qmtool)" = /usr/bin/qmtool ] || fail "qmtool is not /usr/bin/qmtool"

echo "== package-test: running the installed programs"
shown=$(qm170 --version)
[ "$shown" = "qm170 $version" ] || fail "qm170 --version printed '$shown', not 'qm170 $version'"
qm170 --help | grep -q '^Usage: qm170' || fail "qm170 --help printed no usage"

answer=$(QSLMAP=/usr/share/qm170/sample/ qm170 SH/QSL/NOPAGE C6AXX </dev/null | tr -d '\r')
grep -q '^C6AXX is NOT via K2FAKE\. *$' <<<"$answer" || fail "one-shot lookup of C6AXX: $answer"
grep -q '^N4DXM: Box 44, Sample Falls, ZZ 30911 *$' <<<"$answer" ||
  fail "the follow-up of C6AXX is missing: $answer"
qmtool check /usr/share/qm170/sample/QM170.OVL || fail "qmtool check of the installed sample"
answer=$(QSLMAP=/usr/share/qm170/sample/ qmtool lookup c6axx) || fail "qmtool lookup C6AXX ended with $?"
grep -q '^\*N4DXM  170  15 DEC 26  current  first  text     Box 44, Sample Falls, ZZ 30911$' \
  <<<"$answer" || fail "qmtool lookup of C6AXX in the installed sample: $answer"

# The directory where the service looks for the sysop's list: root's, readable by all.
[ "$(stat -c '%U %a' /var/lib/qm170)" = "root 755" ] ||
  fail "/var/lib/qm170 is $(stat -c '%U %a' /var/lib/qm170 2>&1), not root's with mode 755"
grep -q '^ExecStart=/usr/bin/qmtool serve .*--data /var/lib/qm170/QM170.OVL --sample /usr/share/qm170/sample/QM170.OVL' \
  /lib/systemd/system/qm170-web.service || fail "the unit does not serve /var/lib/qm170 with the sample"

pages=$(man -w qm170 qmtool 5 qm170-routes) || fail "man -w found no page"
for page in man1/qm170.1 man1/qmtool.1 man5/qm170-routes.5; do
  grep -q "/usr/share/man/$page" <<<"$pages" || fail "no manual page $page in: $pages"
done
# Each page formats without a warning from groff.
for page in qm170 qmtool qm170-routes; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

# The completion, as bash loads it on demand: the sub-commands after qmtool, an option of one.
complete_words() {
  bash -c 'source /usr/share/bash-completion/bash_completion
           source /usr/share/bash-completion/completions/qmtool
           COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
           _qmtool; printf "%s\n" "${COMPREPLY[@]}"' completion "$@"
}
[ "$(complete_words qmtool ch)" = check ] || fail "completion of 'qmtool ch': $(complete_words qmtool ch)"
[ "$(complete_words qmtool generate --se)" = --seed ] ||
  fail "completion of 'qmtool generate --se': $(complete_words qmtool generate --se)"

# A list the sysop put in the service's folder outlives the package, and the purge says so.
echo "== package-test: purging"
cp /usr/share/qm170/sample/QM170.OVL /var/lib/qm170/QM170.OVL
# apt's progress lines end in CR.
purge_output=$(apt_get purge -y qm170 2>&1 | tr -d '\r') || fail "apt-get purge: $purge_output"
installed=no
grep -qxF "qm170: /var/lib/qm170 is kept: it holds the sysop's list; remove it by hand when it is no longer wanted" \
  <<<"$purge_output" || fail "the purge did not say that it kept the sysop's list: $purge_output"
! grep -q 'not empty so not removed' <<<"$purge_output" ||
  fail "dpkg warned of the sysop's list: $purge_output"
[ -f /var/lib/qm170/QM170.OVL ] || fail "the purge removed the sysop's list"
rm -r /var/lib/qm170
if dpkg-query -W -f='${Status}\n' qm170 2>/dev/null | grep -qv 'not-installed'; then
  fail "dpkg still knows qm170: $(dpkg-query -W -f='${Status}' qm170)"
fi
left=()
for file in "${files[@]}"; do
  # Directories that other packages share (/usr/bin, /usr/share/man/man1, ...) stay.
  if [ -d "$file" ]; then
    case $file in
      */qm170 | */qm170/*) [ -e "$file" ] && left+=("$file") ;;
    esac
  elif [ -e "$file" ] || [ -L "$file" ]; then
    left+=("$file")
  fi
done
[ ${#left[@]} -eq 0 ] || fail "left behind after purge: ${left[*]}"
echo "== package-test: passed ($(basename "$deb"), ${#files[@]} paths installed and removed)"
