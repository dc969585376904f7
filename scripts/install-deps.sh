#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: scripts/install-deps.sh [extra packages...]
set -euo pipefail
# apt-get as root, waiting for another package manager's lock.
apt_get=$(dirname "$0")/apt-get.sh

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libbenchmark-dev libstb-dev
  clang libclang-rt-14-dev valgrind
  python3-dev python3-venv python3-setuptools python3-pybind11 pybind11-dev
  python3-numpy python3-pytest python3-matplotlib python3-pil
  libspng-dev libjpeg62-turbo-dev zlib1g-dev
)
packages+=("$@")

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
# Source packages: the Windows stage cross-builds the tool's decoders from Debian's sources
# (apt-get source), so the binary entries get deb-src twins when none is there.
update_done=""
if ! grep -Eqrs '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/ &&
  [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
    $SUDO tee /etc/apt/sources.list.d/bizcard-deb-src.sources >/dev/null
  "$apt_get" update -q
  update_done=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  [ -n "$update_done" ] || "$apt_get" update -q
  "$apt_get" install -y -q --no-install-recommends "${missing[@]}"
fi
