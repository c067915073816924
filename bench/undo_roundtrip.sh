#!/usr/bin/env bash
# Usage: bench/undo_roundtrip.sh path/to/quillmere-cli path/to/xmp-corpus
# 2,000 RAW files: half with a NAME.xmp from the corpus, half without; run, undo, compare.
set -euo pipefail
cli=$1; corpus=$2; root=$(mktemp -d /var/tmp/undo-measure-XXXXXX)
mkdir -p "$root/selects" "$root/raw"
mapfile -t sources < <(ls "$corpus"/*.xmp)
for i in $(seq 0 1999); do
  : > "$root/selects/IMG_$i.jpg"; : > "$root/raw/IMG_$i.NEF"
  if (( i % 2 == 0 )); then cp "${sources[$(( i % ${#sources[@]} ))]}" "$root/raw/IMG_$i.xmp"; fi
done
sync
(cd "$root/raw" && find . -type f -print0 | sort -z | xargs -0 sha256sum) > "$root/before.sha"
s=$(date +%s.%N); "$cli" rate --rating 5 --undo-file "$root/run.undo" "$root/selects" "$root/raw" | tail -1 || true; e=$(date +%s.%N)
echo "run: $(echo "$e - $s" | bc) s; undo file $(stat -c %s "$root/run.undo") bytes"
s=$(date +%s.%N); "$cli" undo "$root/run.undo" || true; e=$(date +%s.%N)
echo "undo: $(echo "$e - $s" | bc) s"
(cd "$root/raw" && find . -type f -print0 | sort -z | xargs -0 sha256sum) > "$root/after.sha"
cmp "$root/before.sha" "$root/after.sha" && echo "tree before the run == tree after the undo ($(wc -l < "$root/after.sha") files, sha256 of each)"
rm -rf "$root"
