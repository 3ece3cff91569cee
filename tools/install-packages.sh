#!/usr/bin/env bash
# Installs the Debian packages that building and testing need and that this machine lacks.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libedit-dev libbsd-dev libmd-dev libncurses-dev libcli11-dev nlohmann-json3-dev tmux
          # serve's check of a published digest
          nettle-dev
          valgrind clang libclang-rt-14-dev scdoc debhelper dpkg-dev fakeroot lintian man-db
          # the linters, one version of both (tools/lint.sh)
          clang-format-14 clang-tidy-14
          bash-completion hyperfine time libboost-dev chromium chromium-driver python3-selenium
          wrk nginx-light
          # the metrics' test reads them as a Prometheus server does
          python3-prometheus-client
          # the DX cluster node that the cluster command's test runs
          perl xz-utils libmojolicious-perl libjson-perl libtimedate-perl
          libdata-structure-util-perl libmath-round-perl)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages; install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
