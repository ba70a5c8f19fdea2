#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; a second run returns at once.
set -euo pipefail
packages=(qt6-base-dev libpcre2-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev cmake
          ninja-build pkg-config g++ ccache xvfb xauth fonts-dejavu-core clang libclang-rt-14-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
