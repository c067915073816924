#!/usr/bin/env bash
# Times the rating run over COUNT RAW files whose NAME.xmp exists (2-4 KB,
# rated 1, raised to 3) against the same run where every RAW file also has the
# NAME.EXT.xmp that darktable keeps (1-4 KB, rated 1). Every run starts from a
# fresh copy whose data is already on disk. Prints medians and their ratio.
#
#   bench/rate_both_sidecars.sh [BUILD_DIR]    (COUNT=2000 RUNS=7 by default)
set -euo pipefail

build=$(cd "${1:-build/default}" && pwd)
count=${COUNT:-2000}
runs=${RUNS:-7}
for tool in hyperfine jq; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_rating_fixture" "$work/pristine" "$count"
reset="rm -rf $work/w && mkdir $work/w && cp -a $work/pristine/existing $work/pristine/both $work/w/ && sync"
rate="$build/bench/rate_run_bench"

hyperfine --style basic --runs "$runs" --prepare "$reset" --export-json "$work/runs.json" \
  -n name-xmp-only "$rate 3 $work/w/existing" \
  -n both-sidecars "$rate 3 $work/w/both" \
  -n name-xmp-only-one-by-one "$rate --one-by-one 3 $work/w/existing" \
  -n both-sidecars-one-by-one "$rate --one-by-one 3 $work/w/both"

median() { jq -r --arg n "$1" '.results[] | select(.command == $n) | .median' "$work/runs.json"; }
only=$(median name-xmp-only)
both=$(median both-sidecars)
onlyOneByOne=$(median name-xmp-only-one-by-one)
bothOneByOne=$(median both-sidecars-one-by-one)

echo
echo "Medians of $runs runs, $count RAW files each"
printf '  NAME.xmp only, batched run:               %8.3f s\n' "$only"
printf '  NAME.xmp and NAME.EXT.xmp, batched run:   %8.3f s\n' "$both"
printf '  NAME.xmp only, one by one:                %8.3f s\n' "$onlyOneByOne"
printf '  NAME.xmp and NAME.EXT.xmp, one by one:    %8.3f s\n' "$bothOneByOne"
printf '  both / only, batched:                     %8.2fx\n' "$(jq -n "$both / $only")"
printf '  both / only, one by one:                  %8.2fx\n' "$(jq -n "$bothOneByOne / $onlyOneByOne")"
