#!/bin/bash
# Installs this build into a temporary prefix and checks what a desktop and a
# shell find there: the layout, no run path into the build tree, the desktop
# entry and the metainfo under their validators, the man pages under man's own
# lint, and the installed quillmere on a real X server (Xvfb, xcb platform):
# its window, its icon property and the class the desktop entry names. The
# probe plugin (tests/gui/window/launch_probe.cpp), loaded from PROBE_PLUGINS,
# has the installed program report its drop areas and quit.
# usage: install_test.sh CMAKE BUILD_DIR APP_ID VERSION PROBE_PLUGINS
set -euo pipefail
cmake=$1 build=$2 id=$3 version=$4 probe=$5

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

echo "== layout"
expected=(
  bin/quillmere
  bin/quillmere-cli
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/quillmere.1.gz
  share/man/man1/quillmere-cli.1.gz
  share/bash-completion/completions/quillmere-cli
)
for size in 16 24 32 48 64 128 256 512; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
  fail "installed files differ from the expected layout (< expected, > installed)"
fi
for program in quillmere quillmere-cli; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
  if readelf -d "$prefix/bin/$program" | grep -E 'R(UN)?PATH'; then
    fail "bin/$program carries a run path"
  fi
done
for size in 16 32 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  file -b "$png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "the $size px icon is $(file -b "$png")"
done

echo "== validators"
out=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1) ||
  fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo names no release $version"
desktop="$prefix/share/applications/$id.desktop"
for line in "Icon=$id" "StartupWMClass=$id" "Exec=quillmere %F" "MimeType=inode/directory;" \
            "Categories=Graphics;Photography;"; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry lacks $line"
done
for page in quillmere quillmere-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  zcat "$prefix/share/man/man1/$page.1.gz" | grep -q "Quillmere $version" ||
    fail "man $page does not name version $version"
done

echo "== installed programs run from the prefix"
# The name and version, then how runs are confined (Landlock, or none).
for program in quillmere-cli quillmere; do
  said=$("$prefix/bin/$program" --version)
  [ "$(printf '%s\n' "$said" | sed -n 1p)" = "$program $version" ] || fail "$program --version"
  printf '%s\n' "$said" | sed -n 2p | grep -q '^Confinement: ' || fail "$program --version: no confinement line"
done

echo "== the installed window on X11"
mkdir -p "$work/shoot/Selects" "$work/shoot/RAW"
cat >"$work/inspect.sh" <<'INSPECT'
#!/bin/bash
# Runs inside xvfb-run: starts the program, finds its mapped window, records
# the window's class and icon, and lets the probe plugin make it quit.
set -u
app=$1 id=$2 work=$3 probe=$4
QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH=$probe QT_QPA_GENERIC_PLUGINS=quillmere_probe \
  QUILLMERE_SMOKE_QUIT_MS=4000 "$app" "$work/shoot/Selects" "$work/shoot/RAW" \
  >"$work/report.txt" 2>"$work/stderr.txt" &
pid=$!
window=
for _ in $(seq 100); do
  for candidate in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    if xwininfo -id "$candidate" | grep -q 'Map State: IsViewable' &&
       xprop -id "$candidate" WM_CLASS | grep -q "\"$id\""; then
      window=$candidate
      break 2
    fi
  done
  sleep 0.1
done
[ -n "$window" ] && xprop -id "$window" WM_CLASS _NET_WM_ICON >"$work/properties.txt"
wait "$pid"
echo "exit $?" >>"$work/report.txt"
INSPECT
xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash "$work/inspect.sh" "$prefix/bin/quillmere" "$id" "$work" "$probe"
cat "$work/report.txt"
grep -qx 'exit 0' "$work/report.txt" || fail "quillmere did not exit cleanly: $(cat "$work/stderr.txt")"
[ -s "$work/properties.txt" ] || fail "no mapped window with class $id appeared"
grep -F 'WM_CLASS(STRING) = "quillmere", "'"$id"'"' "$work/properties.txt" ||
  fail "window class: $(grep WM_CLASS "$work/properties.txt")"
for size in 16 32 128; do
  grep -q "Icon ($size x $size)" "$work/properties.txt" || fail "_NET_WM_ICON has no $size px icon"
done
grep -qxF "$(printf 'area Selects\t%s\t-' "$work/shoot/Selects")" "$work/report.txt" ||
  fail "the selects folder given on the command line was not taken"
grep -qxF "$(printf 'area RAW library\t%s\t-' "$work/shoot/RAW")" "$work/report.txt" ||
  fail "the RAW folder given on the command line was not taken"
echo "install test passed"
