#!/bin/bash
# Loads the bash completion for quillmere-cli into a plain bash (no
# bash-completion package) and checks what it offers for a table of command
# lines, in a folder with known subfolders.
# usage: completion_test.sh COMPLETION_FILE
set -euo pipefail
completion=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Selects" "$work/RAW library" "$work/Rome"
touch "$work/Rome.jpg"
# shellcheck source=/dev/null
source "$completion"
cd "$work"

failures=0
# check "WORDS..." "EXPECTED" : completes the last word of WORDS.
check() {
  local line=$1 expected=$2
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quillmere_cli || true
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ')
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '$line' offered '$got', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
}

check "quillmere-cli " "--help --version match rate undo"
check "quillmere-cli r" "rate"
check "quillmere-cli --v" "--version"
check "quillmere-cli match -" "-- --from-selects --help --json"
check "quillmere-cli rate --" "-- --dry-run --from-selects --help --json --rating --undo-file"
check "quillmere-cli rate --undo-file " ""
check "quillmere-cli undo -" "-- --help --json"
check "quillmere-cli rate --rating " "1 2 3 4 5"
check "quillmere-cli rate --json --rating 3" "3"
check "quillmere-cli rate --rating=" "--rating=1 --rating=2 --rating=3 --rating=4 --rating=5"
check "quillmere-cli rate --rating 4 " "RAW library Rome Selects"
check "quillmere-cli match --json R" "RAW library Rome"
check "quillmere-cli match S" "Selects"
check "quillmere-cli match -- -" ""
check "quillmere-cli match Selects R" "RAW library Rome"
check "quillmere-cli frobnicate " ""
[ "$(complete -p quillmere-cli)" = "complete -F _quillmere_cli quillmere-cli" ] || {
  echo "FAIL: not registered for quillmere-cli" >&2
  failures=$((failures + 1))
}
[ "$failures" -eq 0 ] || exit 1
echo "completion test passed"
