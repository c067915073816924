#!/usr/bin/env bash
# What a stop token and a progress report cost: the match of a generated
# library (1M entries by default) and the rating run over 2,000 existing and
# 2,000 new sidecars, each timed with and without them in the same hyperfine
# invocation, with the ratio of the medians. quillmere-cli match, which always
# carries both plus a thread that waits for SIGINT/SIGTERM, runs beside them.
#
#   bench/run_control_overhead.sh [BUILD_DIR]
#
# Environment: ENTRIES (default 1000000), COUNT (default 2000), RUNS (default 10),
# BENCH_DIR (default ${TMPDIR:-/tmp}/quillmere-bench; libraries are kept there
# between runs, shared with match_vs_find.sh).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build=$(cd "${1:-$here/../build/default}" && pwd)
entries=${ENTRIES:-1000000}
count=${COUNT:-2000}
runs=${RUNS:-10}
bench_dir="${BENCH_DIR:-${TMPDIR:-/tmp}/quillmere-bench}"
for tool in hyperfine jq python3; do
  command -v "$tool" >/dev/null || { echo "run_control_overhead.sh: needs $tool" >&2; exit 2; }
done

library="$bench_dir/library-$entries"
if [ ! -f "$library/.complete" ]; then
  rm -rf "$library"
  python3 "$here/generate_library.py" "$library" "$entries"
  touch "$library/.complete"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

match="$build/bench/match_run_bench"
hyperfine -N --style basic --warmup 3 --runs "$runs" --export-json "$work/match.json" \
  -n plain "$match $library/selects $library/raw" \
  -n controlled "$match --controlled $library/selects $library/raw" \
  -n cli "$build/src/cli/quillmere-cli match --json $library/selects $library/raw"

"$build/bench/make_rating_fixture" "$work/pristine" "$count" >/dev/null
reset="rm -rf $work/w && cp -a $work/pristine $work/w && sync"
rate="$build/bench/rate_run_bench"
for kind in existing new; do
  hyperfine --style basic --runs "$runs" --prepare "$reset" --export-json "$work/$kind.json" \
    -n plain "$rate 3 $work/w/$kind" \
    -n controlled "$rate --controlled 3 $work/w/$kind"
done

median() { jq -r --arg n "$2" '.results[] | select(.command == $n) | .median' "$work/$1.json"; }
line() {
  local plain controlled
  plain=$(median "$1" plain)
  controlled=$(median "$1" controlled)
  printf '  %-34s plain %8.1f ms, controlled %8.1f ms, ratio %.3f\n' "$2" \
    "$(jq -n "$plain * 1000")" "$(jq -n "$controlled * 1000")" "$(jq -n "$controlled / $plain")"
}
echo
echo "Medians of $runs runs"
line match "match, $entries entries"
printf '  %-34s %8.1f ms, ratio to plain %.3f\n' "quillmere-cli match" \
  "$(jq -n "$(median match cli) * 1000")" "$(jq -n "$(median match cli) / $(median match plain)")"
line existing "rating run, $count existing sidecars"
line new "rating run, $count new sidecars"
