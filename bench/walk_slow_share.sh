#!/usr/bin/env bash
# Times `quillmere-cli match` against `find` and `fdfind` (fd-find, a parallel
# walker) on a library behind a slow share: the FUSE pass-through
# slow_share_fs mounted over a generated library, answering every request
# after a fixed delay, on up to 64 server threads. One hyperfine invocation,
# several runs, medians, ratios against `find` from the same run.
#
#   bench/walk_slow_share.sh [ENTRIES] [DELAY_MICROSECONDS] [THREADS...]
#       defaults: 100000 500; with THREADS, the match is also timed with
#       QUILLMERE_WALK_THREADS set to each (to choose the default count)
#
# Needs root (or a user allowed to mount FUSE), hyperfine, fd-find and fuse3.
# Environment: QUILLMERE_CLI (default build/default/src/cli/quillmere-cli),
# SLOW_SHARE_FS (default build/default/bench/slow_share_fs), BENCH_DIR (default
# ${TMPDIR:-/tmp}/quillmere-bench; libraries are kept there between runs),
# RUNS (default 10).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${QUILLMERE_CLI:-$here/../build/default/src/cli/quillmere-cli}"
share_fs="${SLOW_SHARE_FS:-$here/../build/default/bench/slow_share_fs}"
bench_dir="${BENCH_DIR:-${TMPDIR:-/tmp}/quillmere-bench}"
runs="${RUNS:-10}"
entries="${1:-100000}"
delay="${2:-500}"
shift $(($# > 2 ? 2 : $#))
thread_counts=("$@")

for tool in hyperfine fdfind find fusermount3 python3; do
  command -v "$tool" >/dev/null || { echo "walk_slow_share.sh: $tool is missing" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "walk_slow_share.sh: no quillmere-cli at $cli (build first)" >&2; exit 1; }
[ -x "$share_fs" ] || { echo "walk_slow_share.sh: no slow_share_fs at $share_fs (build first)" >&2; exit 1; }

library="$bench_dir/library-$entries"
if [ ! -f "$library/.complete" ]; then
  rm -rf "$library"
  python3 "$here/generate_library.py" "$library" "$entries"
  touch "$library/.complete"
fi

mount_point="$(mktemp -d "${TMPDIR:-/tmp}/quillmere-slow-share.XXXXXX")"
cleanup() {
  fusermount3 -u "$mount_point" 2>/dev/null || true
  rmdir "$mount_point"
}
trap cleanup EXIT
"$share_fs" "$library" "$mount_point" "$delay" -o ro,default_permissions,max_threads=64
for _ in $(seq 50); do
  [ -d "$mount_point/raw" ] && break
  sleep 0.1
done

raw="$mount_point/raw"
selects="$mount_point/selects"
commands=(-n find "find '$raw'"
          -n fdfind "fdfind --no-ignore . '$raw'"
          -n match "'$cli' match --json '$selects' '$raw'")
for threads in "${thread_counts[@]}"; do
  commands+=(-n "match-$threads" "env QUILLMERE_WALK_THREADS=$threads '$cli' match --json '$selects' '$raw'")
done

results="$bench_dir/slow-share-$entries-$delay.json"
hyperfine -N --warmup 1 --runs "$runs" --export-json "$results" "${commands[@]}"

python3 - "$results" "$entries" "$delay" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
medians = {r["command"]: statistics.median(r["times"]) for r in results}
find = medians["find"]
print(f"\n{int(sys.argv[2])} entries, {int(sys.argv[3])} µs per request (wall medians, ratio to find):")
for name, median in medians.items():
    print(f"  {name:>10} {median * 1000:8.1f} ms   {median / find:5.2f}")
PY
