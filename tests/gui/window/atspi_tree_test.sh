#!/bin/sh
# Reads the running application's accessibility tree over AT-SPI: a virtual X
# server, a private session bus that starts the accessibility bus on demand,
# and pyatspi as the screen reader. The application starts on a small real
# library given on its command line; the script matches it through AT-SPI and
# checks the matched window too. Skips only outside CI where a tool is missing.
set -u
app="$1"
script="$(dirname "$0")/atspi_tree.py"

missing=""
command -v xvfb-run >/dev/null 2>&1 || missing="$missing xvfb-run"
command -v dbus-run-session >/dev/null 2>&1 || missing="$missing dbus-run-session"
/usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1 || missing="$missing python3-pyatspi"
[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ] || missing="$missing at-spi2-core"
if [ -n "$missing" ]; then
  echo "missing:$missing"
  if [ -n "${CI:-}" ]; then
    exit 1
  fi
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Selects" "$work/RAW/day"
: >"$work/Selects/A.jpg"
: >"$work/Selects/B-Edit.jpg"
: >"$work/Selects/C.jpg"
: >"$work/RAW/A.CR2"
: >"$work/RAW/day/B.NEF"

# Each run starts from a display number of its own: an X server that has just
# stopped can still make the next one on its number fail to start.
next_display=150
run() {
  xvfb-run -a -n "$next_display" -s "-screen 0 1280x1024x24" dbus-run-session -- \
    /usr/bin/python3 "$script" "$app" "$@"
}

# Two test runs on one machine can race for the same free display number;
# the loser's application never starts, so that case alone is tried again.
check() {
  next_display=$((next_display + 100))
  output=$(run "$@" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] && printf '%s\n' "$output" | grep -q 'could not connect to display'; then
    output=$(run "$@" 2>&1)
    status=$?
  fi
  printf '%s\n' "$output" | grep -v '^dbus-daemon'
  return "$status"
}

# Matched through AT-SPI, then a file where the RAW folder belongs.
check "$work/Selects" "$work/RAW" || exit 1
check "$work/Selects" "$work/RAW/A.CR2" || exit 1
exit 0
