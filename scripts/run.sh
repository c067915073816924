#!/usr/bin/env bash
# Installs what is missing, builds Quillmere and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quillmere quillmere-cli
exec build/default/src/app/quillmere "$@"
