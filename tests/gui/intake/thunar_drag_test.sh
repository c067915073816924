#!/bin/sh
# Drags folders by mouse from a real GTK file manager, Thunar, into the real
# window on a virtual X server with a small window manager (openbox), with no
# key, Shift and Ctrl+Shift held, and reads the outcome over AT-SPI
# (thunar_drag.py). Skips only outside CI where a tool is missing; stops
# everything it started, whatever happens.
set -u
app="$1"
script="$(dirname "$0")/thunar_drag.py"

missing=""
for tool in xvfb-run dbus-run-session thunar openbox xdotool; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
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
session=""
# The session runs in its own process group: whatever it left behind
# (Thunar's helpers, the accessibility bus) goes with it.
gone() {
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "-$session" 2>/dev/null || return 0
    sleep 0.2
  done
  return 1
}
stop_session() {
  if [ -n "$session" ]; then
    kill -TERM "-$session" 2>/dev/null
    gone || { kill -KILL "-$session" 2>/dev/null; gone; }
    session=""
  fi
}
cleanup() {
  stop_session
  rm -rf "$work"
}
trap cleanup EXIT
# dash does not run the EXIT trap on an exit from another trap.
trap 'cleanup; exit 1' INT TERM

mkdir -m 700 "$work/runtime"
mkdir -p "$work/source/Selects" "$work/source/RAW" "$work/source/$(printf 'Raw-\377-latin1')" \
  "$work/config/xfce4/xfconf/xfce-perchannel-xml" "$work/cache" "$work/data"
: >"$work/source/IMG_0001.jpg"
# Thunar's list view puts each entry in a table cell that AT-SPI can place;
# its icon view does not.
cat >"$work/config/xfce4/xfconf/xfce-perchannel-xml/thunar.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="thunar" version="1.0">
  <property name="last-view" type="string" value="ThunarDetailsView"/>
</channel>
XML

# The folders are set before the bus starts, so that the settings daemon it
# starts for Thunar uses them too; nothing of the user's own is read or written.
run() {
  XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
    XDG_RUNTIME_DIR="$work/runtime" setsid xvfb-run -a -s "-screen 0 1280x1024x24" \
    dbus-run-session -- /usr/bin/python3 "$script" "$app" "$work" >"$work/output" 2>&1 &
  session=$!
  wait "$session"
  status=$?
  stop_session
}

# Two test runs on one machine can race for the same free display number;
# that case alone is tried again.
run
if [ "$status" -ne 0 ] && grep -q 'could not connect to display\|Cannot open display' "$work/output"; then
  run
fi
grep -v '^dbus-daemon\|xfconfd-CRITICAL\|^$\|^(xfconfd' "$work/output"
exit "$status"
