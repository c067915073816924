#!/usr/bin/env bash
# Installs what is missing, builds Quillmere and starts it. Arguments go to quillmere-cli.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quillmere-cli
exec build/default/src/cli/quillmere-cli "${@:---help}"
