#!/usr/bin/env bash
# Builds the fuzzers and runs each for a bounded time (seconds, default 30).
# Findings are written to fuzz/findings/; keep each as a regression case in
# fuzz/regressions/<fuzzer>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target sidecar_update_fuzzer name_key_fuzzer select_rating_fuzzer \
  undo_journal_fuzzer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sidecar_update" "$work/name_key" "$work/select_rating" "$work/undo_journal" \
  fuzz/findings

# Seeds: real sidecars (each behind a byte that picks the rating), hand-made names and
# pictures that exiftool, heif-enc and darktable rated.
corpus=${QUILLMERE_XMP_CORPUS:-../shared/xmp-corpus}
if [ -d "$corpus" ]; then
  i=0
  for f in "$corpus"/*.xmp; do
    i=$((i + 1))
    { printf "\\$(printf '%03o' $((i % 5)))"; cat "$f"; } > "$work/sidecar_update/seed-$i"
  done
fi
cp fuzz/regressions/sidecar_update/* "$work/sidecar_update/" 2>/dev/null || true
cp fuzz/seeds/name_key/* fuzz/regressions/name_key/* "$work/name_key/" 2>/dev/null || true
cp fuzz/seeds/select_rating/* fuzz/regressions/select_rating/* "$work/select_rating/" 2>/dev/null || true
cp fuzz/seeds/undo_journal/* "$work/undo_journal/" 2>/dev/null || true

for fuzzer in sidecar_update name_key select_rating undo_journal; do
  echo "-- $fuzzer: ${seconds}s"
  status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build/fuzz/fuzz/${fuzzer}_fuzzer" "$work/$fuzzer" \
    -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="fuzz/findings/${fuzzer}-" -print_final_stats=1 >"$work/$fuzzer.log" 2>&1 ||
    status=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY|property violated)' \
    "$work/$fuzzer.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/$fuzzer.log" >&2
    echo "$fuzzer fuzzer found a fault; the input is in fuzz/findings/" >&2
    exit 1
  fi
done
