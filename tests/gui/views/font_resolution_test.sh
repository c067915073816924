#!/bin/sh
# Builds small fonts with fontTools, installs a chosen few for fontconfig in a
# folder of their own, and runs font_resolution_test against them alone.
# font_resolution_test.sh TEST_BINARY variable|plain|missing
# Skips only outside CI where fontTools is missing.
set -eu
test_binary="$1"
scenario="$2"
here="$(dirname "$0")"

if ! /usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1; then
  echo "missing: python3-fonttools"
  if [ -n "${CI:-}" ]; then
    exit 1
  fi
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
built="$work/built"
installed="$work/installed"
mkdir -p "$built" "$installed"
make_font() {
  /usr/bin/python3 "$here/make_test_font.py" "$@"
}
make_font "$built/InterVariable.ttf" "Inter Variable"
make_font "$built/InterPlain.ttf" "Inter" --file-postscript-name Inter
make_font "$built/QuillnamedVariable.ttf" "Quillnamed Variable" \
  --postscript-prefix QuillnamedVariable
make_font "$built/QuilltestSans.ttf" "Quilltest Sans" --static

# The desktop's own font, "Quilltest Sans" (one Regular face), is always there
# and is what the generic sans-serif names mean; where Inter is missing, a
# variable family with every weight sits beside it, to tempt a fallback by weight.
cp "$built/QuilltestSans.ttf" "$installed/"
case "$scenario" in
  variable) cp "$built/InterVariable.ttf" "$installed/" ;;
  plain) cp "$built/InterPlain.ttf" "$installed/" ;;
  missing) cp "$built/QuillnamedVariable.ttf" "$installed/" ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$installed</dir>
  <cachedir>$work/cache</cachedir>
  <alias binding="same"><family>Sans Serif</family><prefer><family>Quilltest Sans</family></prefer></alias>
  <alias binding="same"><family>sans-serif</family><prefer><family>Quilltest Sans</family></prefer></alias>
</fontconfig>
CONF

FONTCONFIG_FILE="$work/fonts.conf" QUILLMERE_FONT_SCENARIO="$scenario" \
  QUILLMERE_TEST_FONTS="$built" QT_QPA_PLATFORM=offscreen "$test_binary"
