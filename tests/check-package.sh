#!/usr/bin/env bash
# The Debian package of a Release build: cpack makes it, dpkg-deb shows what it holds, the
# unpacked tunerix converts a bundled sample, and lintian finds no error in it.
#   tests/check-package.sh PACKAGE_BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$build"/tunerix-converter_*_amd64.deb)
echo "package: $deb"
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/tunerix ./usr/bin/Tunerix_Convert \
    ./usr/share/applications/tunerix-converter.desktop \
    ./usr/share/icons/hicolor/32x32/apps/tunerix-converter.png \
    ./usr/share/man/man1/tunerix.1.gz ./usr/share/doc/tunerix-converter/README.md \
    ./usr/share/doc/tunerix-converter/copyright; do
    grep -q " $path\$" <<<"$contents" || { echo "missing from the package: $path"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
grep -q "libqt6core6" <<<"$depends" || { echo "no dependency on Qt from the shared libraries"; exit 1; }
dpkg-deb -x "$deb" "$scratch/root"
mkdir "$scratch/out"
"$scratch/root/usr/bin/tunerix" --to pls --output-dir "$scratch/out" "$source/samples/radio.txt"
grep -q "^numberofentries=5" "$scratch/out/radio.pls" || { echo "the unpacked tunerix wrote no radio.pls"; exit 1; }
lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
cat "$scratch/lintian.log"
if grep -q "^E:" "$scratch/lintian.log"; then
    echo "lintian reports errors"
    exit 1
fi
echo "package checked: contents, dependencies, a conversion with the unpacked tunerix, lintian"
