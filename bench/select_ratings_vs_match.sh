#!/usr/bin/env bash
# Times reading the own ratings of exported selects against the match of a
# generated RAW library, warm cache: the reading on one thread and on the
# default pool, and `quillmere-cli match` on the library, in one hyperfine
# invocation; medians and ratios to the match from that run.
#
#   bench/select_ratings_vs_match.sh [SELECTS] [ENTRIES]     defaults: 4000 300000
#
# The selects are JPEG exports SELECT_KB kilobytes large (default 400) with the
# metadata an exporter writes (EXIF with a thumbnail, XMP with keywords),
# written by exiftool: a third rated in their XMP, a third in their EXIF only,
# a third without a rating.
# Then the match of COUNT selects that all match, with --from-selects and
# without, and the ratio of the two.
# Environment: QUILLMERE_CLI (default build/default/src/cli/quillmere-cli),
# SELECT_RATING_BENCH (default build/default/bench/select_rating_bench),
# BENCH_DIR (default ${TMPDIR:-/tmp}/quillmere-bench; libraries and selects are
# kept there between runs), RUNS (default 10), SELECTS_DIR (read the selects
# from there instead, e.g. a slow share mounted over BENCH_DIR).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${QUILLMERE_CLI:-$here/../build/default/src/cli/quillmere-cli}"
reader="${SELECT_RATING_BENCH:-$here/../build/default/bench/select_rating_bench}"
bench_dir="${BENCH_DIR:-${TMPDIR:-/tmp}/quillmere-bench}"
runs="${RUNS:-10}"
count="${1:-4000}"
entries="${2:-300000}"
select_kb="${SELECT_KB:-400}"

for tool in hyperfine python3 exiftool; do
  command -v "$tool" >/dev/null || { echo "select_ratings_vs_match.sh: $tool is missing" >&2; exit 1; }
done
for binary in "$cli" "$reader"; do
  [ -x "$binary" ] || { echo "select_ratings_vs_match.sh: no $binary (build first)" >&2; exit 1; }
done

library="$bench_dir/library-$entries"
if [ ! -f "$library/.complete" ]; then
  rm -rf "$library"
  python3 "$here/generate_library.py" "$library" "$entries"
  touch "$library/.complete"
fi

selects="$bench_dir/own-ratings-$count-${select_kb}k"
if [ ! -f "$selects/.complete" ]; then
  rm -rf "$selects"
  mkdir -p "$selects/.templates"
  python3 - "$selects/.templates" "$select_kb" <<'PY'
import os, random, struct, sys
folder, kilobytes = sys.argv[1], int(sys.argv[2])
def segment(kind, body):
    return b"\xff" + bytes([kind]) + struct.pack(">H", len(body) + 2) + body
def jpeg(entropy_bytes):
    rng = random.Random(7)
    # Entropy-coded bytes stand in for the picture; 0xFF is stuffed as the format asks.
    data = bytes(rng.getrandbits(8) for _ in range(entropy_bytes)).replace(b"\xff", b"\xff\x00")
    return (b"\xff\xd8" + segment(0xDB, b"\x00" + bytes([1] * 64))
            + segment(0xC0, b"\x08\x00\x08\x00\x08\x01\x01\x11\x00")
            + segment(0xC4, b"\x00\x01" + bytes(15) + b"\x00")
            + segment(0xC4, b"\x10\x01" + bytes(15) + b"\x00")
            + segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") + data + b"\xff\xd9")
open(os.path.join(folder, "base.jpg"), "wb").write(jpeg(kilobytes * 1024))
open(os.path.join(folder, "thumb.jpg"), "wb").write(jpeg(9 * 1024))
PY
  common=(-q -overwrite_original -Make=Canon "-Model=Canon EOS R6" "-LensModel=RF24-105mm F4 L IS USM"
          "-DateTimeOriginal=2026:05:01 10:11:12" -ExposureTime=1/250 -FNumber=5.6 -ISO=400
          -FocalLength=50 "-Software=Adobe Lightroom Classic 13.0" "-Artist=A. Photographer"
          "-Copyright=(c) A. Photographer" "-ThumbnailImage<=$selects/.templates/thumb.jpg"
          "-XMP-dc:Title=Harbour at dawn" "-XMP-dc:Creator=A. Photographer"
          -XMP-dc:Subject=harbour -XMP-dc:Subject=boats -XMP-dc:Subject=dawn -XMP-dc:Subject=sea
          -XMP-photoshop:City=Bergen -XMP-photoshop:Country=Norway
          "-XMP-xmp:CreatorTool=Adobe Lightroom Classic 13.0")
  for kind in xmp exif none; do
    cp "$selects/.templates/base.jpg" "$selects/.templates/$kind.jpg"
  done
  exiftool "${common[@]}" -XMP-xmp:Rating=4 -XMP-xmp:Label=Green "$selects/.templates/xmp.jpg"
  exiftool "${common[@]}" -IFD0:Rating=3 "$selects/.templates/exif.jpg"
  exiftool "${common[@]}" "$selects/.templates/none.jpg"
  kinds=(xmp exif none)
  for i in $(seq 1 "$count"); do
    cp "$selects/.templates/${kinds[$((i % 3))]}.jpg" "$selects/IMG_$(printf '%05d' "$i").jpg"
  done
  touch "$selects/.complete"
fi
selects="${SELECTS_DIR:-$selects}"
"$reader" "$selects"

# The same three exports again, hard-linked under the names of COUNT pictures
# of the library that have exactly one RAW file, so that every one of them is
# a matched select: the match with and without reading their own ratings.
matched="$bench_dir/matched-rated-$count-$entries"
templates="$bench_dir/own-ratings-$count-${select_kb}k/.templates"
if [ ! -f "$matched/.complete" ]; then
  rm -rf "$matched"
  mkdir -p "$matched"
  python3 - "$library/raw" "$matched" "$templates" "$count" <<'PY'
import collections, os, random, sys
raw, out, templates, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
raws = (".cr2", ".cr3", ".nef", ".arw", ".raf", ".dng", ".iiq", ".orf", ".rw2")
bases = collections.Counter()
for folder, dirs, files in os.walk(raw):
    dirs[:] = [d for d in dirs if not d.startswith(".")]
    for name in files:
        stem, ext = os.path.splitext(name)
        if ext.lower() in raws:
            bases[stem.lower()] += 1
unique = sorted(b for b, n in bases.items() if n == 1)
kinds = ("xmp", "exif", "none")
for i, base in enumerate(random.Random(11).sample(unique, count)):
    os.link(os.path.join(templates, kinds[i % 3] + ".jpg"), os.path.join(out, base + ".jpg"))
PY
  touch "$matched/.complete"
fi

results="$bench_dir/own-ratings-$count-$entries.json"
hyperfine -N --warmup 3 --runs "$runs" --export-json "$results" \
  -n match "'$cli' match --json '$library/selects' '$library/raw'" \
  -n "ratings, 1 thread" "'$reader' --threads 1 '$selects'" \
  -n "ratings, 2 threads" "'$reader' --threads 2 '$selects'" \
  -n "ratings, default pool" "'$reader' '$selects'" \
  -n "match, $count matched selects" "'$cli' match --json '$matched' '$library/raw'" \
  -n "match --from-selects" "'$cli' match --json --from-selects '$matched' '$library/raw'"

python3 - "$results" "$count" "$entries" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
medians = {r["command"]: statistics.median(r["times"]) for r in results}
cpu = {r["command"]: r["user"] + r["system"] for r in results}
match = medians["match"]
print(f"\n{int(sys.argv[2])} selects' own ratings against the match of {int(sys.argv[3])} entries "
      "(wall medians, ratio to the match; CPU user+system means):")
for name, median in medians.items():
    print(f"  {name:>30} {median * 1000:8.1f} ms   {median / match:5.2f}   cpu {cpu[name] * 1000:7.1f} ms")
plain = next((m for n, m in medians.items() if n.startswith("match, ") and "matched" in n), None)
if plain and "match --from-selects" in medians:
    print(f"match with the selects' own ratings / without: {medians['match --from-selects'] / plain:.2f}")
PY
