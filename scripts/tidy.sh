#!/usr/bin/env bash
# Runs the repository's .clang-tidy over the core's sources; any finding fails.
# Usage: scripts/tidy.sh BUILD_DIR   (a configured build with compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:?usage: scripts/tidy.sh BUILD_DIR}"
tidy=$(command -v clang-tidy-19 || command -v clang-tidy)

# libstdc++ 12 marks a helper of std::stable_sort deprecated, which clang
# reports at our call sites; it is not ours to fix.
find src/core -name '*.cpp' -print0 |
  xargs -0 -n 4 -P "$(nproc)" "$tidy" -p "$build" --quiet --warnings-as-errors='*' \
    --extra-arg=-Wno-deprecated-declarations
