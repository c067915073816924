#!/usr/bin/env bash
# Times the rating run against exiftool on the same work: COUNT RAW files whose
# 2-4 KB sidecars exist (rated 1, raised to 3), then COUNT without sidecars.
# Every run starts from a fresh copy whose data is already on disk, so that
# no run pays for flushing the copy. Prints medians and ratios.
#
#   bench/rate_vs_exiftool.sh [BUILD_DIR]    (COUNT=2000 RUNS=7 by default)
set -euo pipefail

build=$(cd "${1:-build/default}" && pwd)
count=${COUNT:-2000}
runs=${RUNS:-7}
for tool in hyperfine exiftool jq; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_rating_fixture" "$work/pristine" "$count"
reset="rm -rf $work/w && cp -a $work/pristine $work/w && sync"
rate="$build/bench/rate_run_bench"

hyperfine --style basic --runs "$runs" --prepare "$reset" --export-json "$work/existing.json" \
  -n batched "$rate 3 $work/w/existing" \
  -n one-by-one "$rate --one-by-one 3 $work/w/existing" \
  -n exiftool "exiftool -q -overwrite_original -XMP-xmp:Rating=3 -ext xmp $work/w/existing"

hyperfine --style basic --runs "$runs" --prepare "$reset" --export-json "$work/new.json" \
  -n batched "$rate 3 $work/w/new" \
  -n one-by-one "$rate --one-by-one 3 $work/w/new"

median() { jq -r --arg n "$2" '.results[] | select(.command == $n) | .median' "$work/$1.json"; }
existing=$(median existing batched)
existingOneByOne=$(median existing one-by-one)
exiftool=$(median existing exiftool)
fresh=$(median new batched)
freshOneByOne=$(median new one-by-one)

echo
echo "Medians of $runs runs, $count files each"
printf '  existing sidecars, batched run:     %8.3f s\n' "$existing"
printf '  existing sidecars, one by one:      %8.3f s\n' "$existingOneByOne"
printf '  existing sidecars, exiftool:        %8.3f s\n' "$exiftool"
printf '  new sidecars, batched run:          %8.3f s\n' "$fresh"
printf '  new sidecars, one by one:           %8.3f s\n' "$freshOneByOne"
printf '  exiftool / batched run:             %8.1fx\n' "$(jq -n "$exiftool / $existing")"
printf '  exiftool / one by one:              %8.1fx\n' "$(jq -n "$exiftool / $existingOneByOne")"
