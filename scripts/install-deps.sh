#!/usr/bin/env bash
# Installs, from Debian packages, what Quillmere needs:
#   scripts/install-deps.sh run    building and running the application (scripts/run.sh)
#   scripts/install-deps.sh test   that, plus everything the test suite uses (scripts/test.sh)
set -euo pipefail

what="${1:-test}"

# Building and running the application and the command line; rsvg-convert
# renders the application icon's PNG sizes during the build; zlib and libheif
# read the metadata of PNG and HEIC selects.
run_packages=(
  cmake ninja-build pkg-config g++
  libicu-dev libexpat1-dev zlib1g-dev libheif-dev
  qt6-base-dev fonts-inter
  librsvg2-bin
)

# The test suite: GoogleTest and Google Benchmark, FUSE for the slow-share
# benchmark's file system, exiftool as an independent reader of sidecars and
# writer of rated selects, heif-enc to make HEIC selects, darktable to import
# what a run wrote and to export rated selects, a virtual X server for the real
# application, the accessibility bus and pyatspi to read the window as a
# screen reader does, Thunar, openbox and xdotool to drag folders by mouse
# from a real file manager into the window, fontTools to build the variable
# fonts the font tests install, clang for the fuzzers and clang-tidy; for the
# installed application and its package, the desktop entry's and the
# metainfo's validators, man for its own lint, xprop
# and xwininfo to read the installed window's properties, and dpkg-shlibdeps
# and file, which CPack uses to work out the package's dependencies; the file
# systems the rating run is tested on (btrfs and xfs images, exFAT, FAT and
# NTFS through their FUSE drivers, sshfs to a private sshd, an rclone mount).
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libfuse3-dev
  btrfs-progs xfsprogs exfatprogs exfat-fuse dosfstools fusefat ntfs-3g
  sshfs openssh-server rclone
  libimage-exiftool-perl libheif-examples darktable xvfb xauth
  dbus at-spi2-core python3-pyatspi thunar openbox xdotool python3-fonttools
  clang-19 libclang-rt-19-dev clang-tidy-19
  desktop-file-utils appstream man-db x11-utils dpkg-dev file
)

case "$what" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/install-deps.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "This script installs them with apt-get (Debian 12 or later); install their equivalents by hand." >&2
  exit 1
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Installing them needs root and sudo is not available: run this script as root," >&2
    echo "or install them with: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
