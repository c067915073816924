#!/bin/sh
# Starts the real application on a virtual X server, lets it open its window,
# and has the probe plugin (launch_probe.cpp, in the folder PROBE_PLUGINS)
# report it and quit; checks the window it reported and a clean exit.
# usage: quillmere_smoke.sh APP PROBE_PLUGINS
set -u
app="$1"
probe="$2"

if ! command -v xvfb-run >/dev/null 2>&1; then
  # The test command installs xvfb, so in CI a missing xvfb-run is a failure.
  if [ -n "${CI:-}" ]; then
    echo "xvfb-run not found"
    exit 1
  fi
  echo "xvfb-run not found; skipping"
  exit 77
fi

# The real X11 path, whatever the surrounding run chose for the widget tests.
output=$(QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$probe" QT_QPA_GENERIC_PLUGINS=quillmere_probe \
  QUILLMERE_SMOKE_QUIT_MS=1500 xvfb-run -a -s "-screen 0 1280x1024x24" "$app" 2>&1)
status=$?
echo "$output"

if [ "$status" -ne 0 ]; then
  echo "quillmere exited with status $status"
  exit 1
fi
if ! printf '%s\n' "$output" | grep -qx 'platform xcb'; then
  echo "expected the xcb platform"
  exit 1
fi
windows=$(printf '%s\n' "$output" | grep -c '^window ')
if [ "$windows" -ne 1 ]; then
  echo "expected one window, saw $windows"
  exit 1
fi
if ! printf '%s\n' "$output" | grep -Eq '^window 560x[0-9]+$'; then
  echo "expected a window 560 wide"
  exit 1
fi
height=$(printf '%s\n' "$output" | sed -n 's/^window 560x\([0-9]*\)$/\1/p')
if [ "$height" -lt 560 ]; then
  echo "expected a window at least 560 high, saw $height"
  exit 1
fi
