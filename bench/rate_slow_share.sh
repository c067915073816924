#!/usr/bin/env bash
# Times `quillmere-cli rate` against exiftool on COUNT RAW files whose 2-4 KB
# sidecars exist (rated 1, raised to 3), behind a slow share and on the local
# disk, beside the floor of each place: on the local disk copying the same
# sidecars with `cp -r` and one `sync`; on the share creating a temporary for
# each sidecar and renaming it over it, 16 at a time (create_rename_floor.py),
# which the kernel serializes within one folder. The share is the FUSE
# pass-through slow_share_fs, answering every request after DELAY microseconds
# on many server threads, mounted once for each time the kernel may keep names
# and attributes (CACHES). Every run starts from a fresh copy, already on disk; on the share
# the file system is mounted anew over it, so no run finds names or attributes
# that the run before left. One hyperfine invocation per place, medians,
# ratios from that invocation.
#
#   bench/rate_slow_share.sh [COUNT...]      (default: 500 2000)
#
# Needs root (or a user allowed to mount FUSE), hyperfine, exiftool, fuse3 and
# python3; with CALLS=1, strace. Environment:
#   DELAY    microseconds per request (500)
#   CACHES   seconds the kernel keeps names and attributes, one share each ("1 0")
#   WHERE    "share", "local" or both ("share local")
#   RUNS     runs per command (3)
#   CALLS=1  also count the system calls per sidecar of one local run of
#            `quillmere-cli rate` with `strace -f -c`, and those of the match
#            it starts with (`quillmere-cli match` on the same folders)
#   BEFORE   another quillmere-cli (an earlier build) timed beside it, with the
#            ratio of the two
#   BUILD_DIR (build/default), QUILLMERE_CLI, SLOW_SHARE_FS, MAKE_RATING_FIXTURE
#   BENCH_DIR (${TMPDIR:-/tmp}/quillmere-bench; fixtures are kept there, and
#            the results as rate-share-COUNT-PLACE.json)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:-$here/../build/default}"
cli="${QUILLMERE_CLI:-$build/src/cli/quillmere-cli}"
share_fs="${SLOW_SHARE_FS:-$build/bench/slow_share_fs}"
make_fixture="${MAKE_RATING_FIXTURE:-$build/bench/make_rating_fixture}"
bench_dir="${BENCH_DIR:-${TMPDIR:-/tmp}/quillmere-bench}"
delay="${DELAY:-500}"
read -r -a caches <<<"${CACHES:-1 0}"
read -r -a places <<<"${WHERE:-share local}"
runs="${RUNS:-3}"
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(500 2000)

tools=(hyperfine exiftool python3)
[[ " ${places[*]} " == *" share "* ]] && tools+=(fusermount3 mountpoint)
[ "${CALLS:-0}" = 1 ] && tools+=(strace)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "rate_slow_share.sh: $tool is missing" >&2; exit 1; }
done
for program in "$cli" "$share_fs" "$make_fixture"; do
  [ -x "$program" ] || { echo "rate_slow_share.sh: no $program (build first)" >&2; exit 1; }
done

mkdir -p "$bench_dir"
work="$(mktemp -d "$bench_dir/rate-share.XXXXXX")"
mount_point="$work/share"
backing="$work/backing"
mkdir "$mount_point" "$backing"
cleanup() {
  if mountpoint -q "$mount_point" 2>/dev/null; then
    fusermount3 -u "$mount_point" 2>/dev/null || fusermount3 -uz "$mount_point"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The prepare step of every run: RESET FIXTURE local|CACHE_SECONDS.
cat >"$work/reset" <<EOF
#!/bin/sh
set -e
if mountpoint -q '$mount_point'; then fusermount3 -u '$mount_point'; fi
rm -rf '$backing/shoot' '$backing/copy'
cp -a "\$1/shoot" '$backing/shoot'
sync
[ "\$2" = local ] && exit 0
'$share_fs' '$backing' '$mount_point' '$delay' --cache="\$2" -o max_threads=64
for _ in \$(seq 100); do
  [ -d '$mount_point/shoot/raw' ] && exit 0
  sleep 0.05
done
echo "rate_slow_share.sh: the share did not come up" >&2
exit 1
EOF
chmod +x "$work/reset"

# FIXTURE COUNT: COUNT RAW files with their sidecars under shoot/raw, a select
# for each under shoot/selects, and the sidecars alone (the copy's source).
makeFixture() {
  local fixture="$1" count="$2"
  [ -f "$fixture/.complete" ] && return
  rm -rf "$fixture"
  "$make_fixture" "$fixture/made" "$count"
  mkdir -p "$fixture/shoot/selects" "$fixture/sidecars"
  mv "$fixture/made/existing" "$fixture/shoot/raw"
  rm -rf "$fixture/made"
  cp "$fixture/shoot/raw/"*.xmp "$fixture/sidecars/"
  (cd "$fixture/shoot/raw" && for raw in *.CR2; do : >"../selects/${raw%.CR2}.jpg"; done)
  touch "$fixture/.complete"
}

# One run outside the timing, to see that every sidecar is rated and none failed.
checkRate() {
  local count="$1" root="$2"
  "$cli" rate --rating 3 --json "$root/shoot/selects" "$root/shoot/raw" |
    python3 -c 'import json, sys
run = json.load(sys.stdin)
if run["matchedCount"] != int(sys.argv[1]) or run["rated"] != int(sys.argv[1]) or run["failures"]:
    sys.exit("rate_slow_share.sh: the check run rated %d of %d, %d failures"
             % (run["rated"], int(sys.argv[1]), len(run["failures"])))' "$count"
}

results=()
timePlace() {
  local count="$1" fixture="$2" place="$3" root="$4"
  local label="local"
  [ "$place" = local ] || label="share-${place}s"
  local result="$bench_dir/rate-share-$count-$label.json"
  "$work/reset" "$fixture" "$place"
  checkRate "$count" "$root"
  local commands=(-n "quillmere-cli rate" "'$cli' rate --rating 3 '$root/shoot/selects' '$root/shoot/raw'"
                  -n exiftool "exiftool -q -overwrite_original -XMP-xmp:Rating=3 -ext xmp '$root/shoot/raw'")
  if [ -n "${BEFORE:-}" ]; then
    commands+=(-n "before" "'$BEFORE' rate --rating 3 '$root/shoot/selects' '$root/shoot/raw'")
  fi
  if [ "$place" = local ]; then
    commands+=(-n "cp -r + sync" "cp -r '$fixture/sidecars' '$backing/copy' && sync")
  else
    commands+=(-n "creates + renames" "python3 '$here/create_rename_floor.py' '$root/shoot/raw'")
  fi
  hyperfine --style basic --runs "$runs" --prepare "'$work/reset' '$fixture' '$place'" \
    --export-json "$result" "${commands[@]}"
  results+=("$count" "$place" "$result")
}

# strace -c prints one line per call: name, calls, errors.
countCalls() {
  local count="$1" fixture="$2" root="$backing"
  "$work/reset" "$fixture" local
  strace -f -c -U name,calls,errors -o "$work/match.calls" \
    "$cli" match --json "$root/shoot/selects" "$root/shoot/raw" >/dev/null
  strace -f -c -U name,calls,errors -o "$work/rate.calls" \
    "$cli" rate --rating 3 "$root/shoot/selects" "$root/shoot/raw" >/dev/null
  python3 - "$work/rate.calls" "$work/match.calls" "$count" <<'PY'
import sys
def calls(path):
    table = {}
    for line in open(path):
        fields = line.split()
        if len(fields) >= 2 and fields[1].isdigit() and fields[0] != "total":
            table[fields[0]] = (int(fields[1]), int(fields[2]) if len(fields) > 2 else 0)
    return table
rate, match, count = calls(sys.argv[1]), calls(sys.argv[2]), int(sys.argv[3])
total = lambda table: sum(c for c, _ in table.values())
print(f"\nSystem calls per sidecar, {count} existing sidecars, local disk (strace -f -c):")
print(f"  {'call':<16}{'rate':>9}{'failed':>9}{'match':>9}{'rate - match':>14}")
for name, (calls_, errors) in sorted(rate.items(), key=lambda item: -item[1][0]):
    matched = match.get(name, (0, 0))[0]
    if calls_ / count >= 0.05:
        print(f"  {name:<16}{calls_ / count:9.2f}{errors / count:9.2f}{matched / count:9.2f}"
              f"{(calls_ - matched) / count:14.2f}")
rare = [f"{name} {calls_}" for name, (calls_, _) in sorted(rate.items(), key=lambda item: -item[1][0])
        if calls_ / count < 0.05]
print(f"  fewer, in the whole run: {', '.join(rare)}")
print(f"  {'all':<16}{total(rate) / count:9.2f}{'':>9}{total(match) / count:9.2f}"
      f"{(total(rate) - total(match)) / count:14.2f}")
PY
}

for count in "${counts[@]}"; do
  fixture="$bench_dir/rating-$count"
  makeFixture "$fixture" "$count"
  for place in "${places[@]}"; do
    case "$place" in
      share) for cache in "${caches[@]}"; do timePlace "$count" "$fixture" "$cache" "$mount_point"; done ;;
      local) timePlace "$count" "$fixture" local "$backing" ;;
      *) echo "rate_slow_share.sh: WHERE takes share and local, not $place" >&2; exit 2 ;;
    esac
  done
  if [ "${CALLS:-0}" = 1 ]; then
    countCalls "$count" "$fixture"
  fi
done

python3 - "$delay" "$runs" "${results[@]}" <<'PY'
import json, statistics, sys
delay, runs, results = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
print(f"\nMedians of {runs} runs, ratios from the same hyperfine run; the share answers after {delay} µs")
print(f"  {'sidecars':>8}  {'where':<18}  {'quillmere-cli rate':>18}  {'exiftool':>9}  "
      f"{'exiftool ÷ ours':>15}  {'cp -r + sync':>12}  {'ours ÷ cp':>9}")
for i in range(0, len(results), 3):
    count, place, path = results[i:i + 3]
    where = "local disk" if place == "local" else f"share, cache {place} s"
    median = {r["command"]: statistics.median(r["times"]) for r in json.load(open(path))["results"]}
    ours, theirs = median["quillmere-cli rate"], median["exiftool"]
    line = f"  {count:>8}  {where:<18}  {ours:17.3f}s  {theirs:8.3f}s  {theirs / ours:14.1f}x"
    if "cp -r + sync" in median:
        line += f"  {median['cp -r + sync']:11.3f}s  {ours / median['cp -r + sync']:8.1f}x"
    if "creates + renames" in median:
        line += f"  floor {median['creates + renames']:.3f}s, ours ÷ floor {ours / median['creates + renames']:.1f}x"
    if "before" in median:
        line += f"  before {median['before']:.3f}s, ours ÷ before {ours / median['before']:.2f}"
    print(line)
PY
