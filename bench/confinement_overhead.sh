#!/usr/bin/env bash
# What the kernel's confinement costs: quillmere-cli match and rate over a
# generated library (50,000 entries by default), each timed confined (the
# shipped program) and unconfined (quillmere-cli-unconfined, built from the
# same sources for this benchmark only) in one hyperfine invocation, with the
# ratio of the medians.
#
#   bench/confinement_overhead.sh [BUILD_DIR]
#
# Environment: ENTRIES (default 50000), RUNS (default 10), BENCH_DIR (default
# ${TMPDIR:-/tmp}/quillmere-bench; libraries are kept there between runs).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build=$(cd "${1:-$here/../build/default}" && pwd)
entries=${ENTRIES:-50000}
runs=${RUNS:-10}
bench_dir="${BENCH_DIR:-${TMPDIR:-/tmp}/quillmere-bench}"
for tool in hyperfine jq python3; do
  command -v "$tool" >/dev/null || { echo "confinement_overhead.sh: needs $tool" >&2; exit 2; }
done
cmake --build "$build" --target quillmere-cli quillmere-cli-unconfined >/dev/null

library="$bench_dir/library-$entries"
if [ ! -f "$library/.complete" ]; then
  rm -rf "$library"
  python3 "$here/generate_library.py" "$library" "$entries"
  touch "$library/.complete"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
confined="$build/src/cli/quillmere-cli"
unconfined="$build/src/cli/quillmere-cli-unconfined"
"$confined" --version

# Every rating run starts from the library as generated; its exit status
# tells of the sidecars it could not update, which is part of the work.
reset="rm -rf $work/w && cp -a $library $work/w && sync"
hyperfine -N --style basic --warmup 2 --runs "$runs" --export-json "$work/match.json" \
  -n confined "$confined match --json $library/selects $library/raw" \
  -n unconfined "$unconfined match --json $library/selects $library/raw"
hyperfine --style basic --runs "$runs" -i --prepare "$reset" --export-json "$work/rate.json" \
  -n confined "$confined rate --rating 3 $work/w/selects $work/w/raw" \
  -n unconfined "$unconfined rate --rating 3 $work/w/selects $work/w/raw"

median() { jq -r --arg n "$2" '.results[] | select(.command == $n) | .median' "$work/$1.json"; }
line() {
  local on off
  on=$(median "$1" confined)
  off=$(median "$1" unconfined)
  printf '  %-24s unconfined %8.1f ms, confined %8.1f ms, ratio %.3f\n' "$2" \
    "$(jq -n "$off * 1000")" "$(jq -n "$on * 1000")" "$(jq -n "$on / $off")"
}
echo
echo "Medians of $runs runs"
line match "match, $entries entries"
line rate "rate, $entries entries"
