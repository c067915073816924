#!/usr/bin/env bash
# Installs what Quillmere needs to build, run and test, from Debian/Ubuntu packages.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++
  libicu-dev libexpat1-dev
  qt6-base-dev fonts-inter
  libgtest-dev libgmock-dev libbenchmark-dev libfuse3-dev
  libimage-exiftool-perl xvfb xauth
  clang-19 libclang-rt-19-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
