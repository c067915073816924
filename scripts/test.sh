#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# the regular build (widget tests on Qt's offscreen platform, the application
# itself on a virtual X server), clang-tidy over the core, the core again under
# AddressSanitizer + UndefinedBehaviorSanitizer, the walk and the matching
# under ThreadSanitizer, and each fuzzer for a short,
# bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
scripts/install-deps.sh test

echo "== build and test =="
cmake --preset default
cmake --build --preset default
ctest --preset default -j"$jobs"

echo "== clang-tidy over the core =="
scripts/tidy.sh build/default

echo "== core and command line under sanitizers =="
cmake --preset sanitize
cmake --build --preset sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize -j"$jobs"

echo "== walk, matching and rating run under ThreadSanitizer =="
cmake --preset tsan
cmake --build --preset tsan
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan -j"$jobs"
# The walk short of descriptors on real ones, where the threads' timing decides
# what happens: a folder lost now and then shows only over many runs.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan \
  -R 'TreeWalkTest\.WalksAWideTreeWithFewDescriptorsLeft/threads16' --repeat until-fail:200

echo "== fuzzers =="
fuzz/run.sh "${QUILLMERE_FUZZ_SECONDS:-30}"
