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
icons=""
for size in 32 48 64 128 256; do
    icons+=" ./usr/share/icons/hicolor/${size}x${size}/apps/tunerix-converter.png"
done
for path in ./usr/bin/tunerix ./usr/bin/Tunerix_Convert \
    ./usr/share/applications/example.tunerix.Converter.desktop $icons \
    ./usr/share/metainfo/example.tunerix.Converter.metainfo.xml \
    ./usr/share/bash-completion/completions/tunerix \
    ./usr/share/icons/hicolor/scalable/apps/tunerix-converter.svg \
    ./usr/share/man/man1/tunerix.1.gz ./usr/share/man/man1/Tunerix_Convert.1.gz \
    ./usr/share/doc/tunerix-converter/README.md ./usr/share/doc/tunerix-converter/copyright; do
    grep -q " $path\$" <<<"$contents" || { echo "missing from the package: $path"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
grep -q "libqt6core6" <<<"$depends" || { echo "no dependency on Qt from the shared libraries"; exit 1; }
# Only what ships.
if grep -q "tunerix_screenshot" <<<"$contents"; then echo "the package holds a tool that does not ship"; exit 1; fi
dpkg-deb -x "$deb" "$scratch/root"
entry="$scratch/root/usr/share/applications/example.tunerix.Converter.desktop"
validated=$(desktop-file-validate "$entry" 2>&1) || true
if [ -n "$validated" ]; then echo "desktop-file-validate: $validated"; exit 1; fi
grep -qx "StartupWMClass=Tunerix_Convert" "$entry" || { echo "the desktop entry names no window class"; exit 1; }
for page in tunerix Tunerix_Convert; do
    man -l "$scratch/root/usr/share/man/man1/$page.1.gz" >/dev/null 2>"$scratch/man.log" || true
    if [ -s "$scratch/man.log" ]; then echo "man $page:"; cat "$scratch/man.log"; exit 1; fi
done
# What software centres read of it, against the desktop entry it names.
metainfo="$scratch/root/usr/share/metainfo/example.tunerix.Converter.metainfo.xml"
if ! appstreamcli validate --no-net --explain "$metainfo" >"$scratch/appstream.log" 2>&1 ||
    grep -qE "^[EW]:" "$scratch/appstream.log"; then
    cat "$scratch/appstream.log"
    echo "appstreamcli finds fault with the metainfo"
    exit 1
fi
grep -q "<launchable type=\"desktop-id\">example.tunerix.Converter.desktop</launchable>" "$metainfo" ||
    { echo "the metainfo launches no desktop entry of the package"; exit 1; }
# The shell's completion, with the unpacked tunerix the one on PATH.
completion=$(PATH="$scratch/root/usr/bin:$PATH" bash -c '
    source "$1"
    complete -p tunerix
    COMP_WORDS=(tunerix --to m) COMP_CWORD=2
    _tunerix
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
    echo
    COMP_WORDS=(tunerix --no-cl) COMP_CWORD=1
    _tunerix
    echo "${COMPREPLY[*]}"' - "$scratch/root/usr/share/bash-completion/completions/tunerix")
echo "completion: $completion"
grep -q "^complete .*-F _tunerix tunerix" <<<"$completion" || { echo "no completion for tunerix"; exit 1; }
grep -qx "m3u mpc-be mpcpl " <<<"$completion" || { echo "tunerix --to m completes otherwise"; exit 1; }
grep -qx -- "--no-clobber" <<<"$completion" || { echo "tunerix --no-cl completes otherwise"; exit 1; }
mkdir "$scratch/out"
"$scratch/root/usr/bin/tunerix" --to pls --output-dir "$scratch/out" "$source/samples/radio.txt"
grep -q "^numberofentries=5" "$scratch/out/radio.pls" || { echo "the unpacked tunerix wrote no radio.pls"; exit 1; }
lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
cat "$scratch/lintian.log"
if grep -qE "^E:|no-manual-page|desktop-entry|icon" "$scratch/lintian.log"; then
    echo "lintian reports errors, a missing manual page or a fault of the desktop entry or icons"
    exit 1
fi
echo "package checked: contents, dependencies, the desktop entry, the AppStream metadata, the" \
    "completion, the manual pages, a conversion with the unpacked tunerix, lintian"
