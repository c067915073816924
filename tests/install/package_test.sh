#!/bin/bash
# Builds the Debian package from this build tree with CPack and checks it as
# apt and dpkg would see it: its control fields, a Depends line worked out by
# dpkg-shlibdeps, its files, and quillmere-cli run from an unpacked copy.
# usage: package_test.sh CPACK BUILD_DIR APP_ID VERSION
set -euo pipefail
cpack=$1 build=$2 id=$3 version=$4

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$work/out" >"$work/cpack.log") || {
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB"
}
deb=$(ls "$work"/out/quillmere_"$version"_*.deb)
echo "$deb: $(stat -c %s "$deb") bytes"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillmere ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
description=$(field Description)
[ "$(sed -n 1p <<<"$description")" = "rate RAW files from the pictures you selected" ] ||
  fail "Description's synopsis: $(sed -n 1p <<<"$description")"
[ "$(sed -n 2p <<<"$description")" != " rate RAW files from the pictures you selected" ] ||
  fail "the synopsis is repeated as the first line of the long description"
depends=$(field Depends)
echo "Depends: $depends"
# Every library the programs link, each with the version dpkg-shlibdeps found.
for library in libc6 'libstdc\+\+6' libexpat1 libicu libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -Eq "(^|, )$library[0-9a-z.-]* \(>= [^)]+\)" <<<"$depends" ||
    fail "Depends lacks a versioned $library"
done
grep -Eq 'gtest|gmock|benchmark|libqt6test' <<<"$depends" && fail "Depends names a test library"

echo "== contents"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' | grep -v '/$' | sort >"$work/contents.txt"
cat "$work/contents.txt"
for path in usr/bin/quillmere usr/bin/quillmere-cli \
            "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
            "usr/share/icons/hicolor/scalable/apps/$id.svg" \
            "usr/share/icons/hicolor/16x16/apps/$id.png" \
            "usr/share/icons/hicolor/512x512/apps/$id.png" \
            usr/share/man/man1/quillmere.1.gz usr/share/man/man1/quillmere-cli.1.gz \
            usr/share/bash-completion/completions/quillmere-cli; do
  grep -qxF "$path" "$work/contents.txt" || fail "the package lacks /$path"
done
grep -v '^usr/' "$work/contents.txt" && fail "the package installs outside /usr"
dpkg-deb -c "$deb" | grep -v '^[d-]r[w-]xr-xr-x root/root\|^-rw-r--r-- root/root' &&
  fail "files not owned by root or with unusual modes"

echo "== unpacked"
dpkg -x "$deb" "$work/root"
file -b "$work/root/usr/bin/quillmere" | grep -q ', stripped' || fail "quillmere is not stripped"
[ "$("$work/root/usr/bin/quillmere-cli" --version | sed -n 1p)" = "quillmere-cli $version" ] ||
  fail "quillmere-cli --version from the unpacked package"
echo "package test passed"
