#!/usr/bin/env bash
# Times `quillmere-cli match` against `find` listing the same RAW tree, on
# generated libraries of several sizes: warm cache, several runs, medians,
# and the ratio taken from the same hyperfine invocation. Also prints the
# peak memory (maximum resident set size) of one match.
#
#   bench/match_vs_find.sh [ENTRIES...]        default: 100000 300000 1000000
#
# Environment: QUILLMERE_CLI (default build/default/src/cli/quillmere-cli),
# BENCH_DIR (default ${TMPDIR:-/tmp}/quillmere-bench; libraries are kept there
# between runs), RUNS (default 10).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${QUILLMERE_CLI:-$here/../build/default/src/cli/quillmere-cli}"
bench_dir="${BENCH_DIR:-${TMPDIR:-/tmp}/quillmere-bench}"
runs="${RUNS:-10}"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 300000 1000000)

for tool in hyperfine python3 /usr/bin/time find; do
  command -v "$tool" >/dev/null || { echo "match_vs_find.sh: $tool is missing" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "match_vs_find.sh: no quillmere-cli at $cli (build first)" >&2; exit 1; }

summary=()
for entries in "${sizes[@]}"; do
  library="$bench_dir/library-$entries"
  if [ ! -f "$library/.complete" ]; then
    rm -rf "$library"
    python3 "$here/generate_library.py" "$library" "$entries"
    touch "$library/.complete"
  fi

  results="$bench_dir/hyperfine-$entries.json"
  hyperfine -N --warmup 3 --runs "$runs" --export-json "$results" \
    -n find "find '$library/raw'" \
    -n match "'$cli' match --json '$library/selects' '$library/raw'"

  peak_kb=$(/usr/bin/time -v "$cli" match --json "$library/selects" "$library/raw" 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident set size/ {print $2}')
  line=$(python3 - "$results" "$entries" "$peak_kb" <<'PY'
import json, statistics, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
find = statistics.median(results["find"]["times"])
match = statistics.median(results["match"]["times"])
cpu = {name: (r["user"] + r["system"]) for name, r in results.items()}
print(f"{int(sys.argv[2]):>8} entries: find {find * 1000:7.1f} ms, match {match * 1000:7.1f} ms "
      f"(wall medians), ratio match/find {match / find:.2f} "
      f"(CPU user+system means: {cpu['find'] * 1000:.0f} / {cpu['match'] * 1000:.0f} ms, "
      f"ratio {cpu['match'] / cpu['find']:.2f}), peak memory {int(sys.argv[3]) / 1024:.1f} MB")
PY
)
  summary+=("$line")
done

echo
printf '%s\n' "${summary[@]}"
