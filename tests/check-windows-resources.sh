#!/usr/bin/env bash
# Compiles the Windows resource script with the MinGW resource compiler and checks what it holds,
# so that it cannot rot on a Linux-only build.
set -euo pipefail
rc_dir=$1
out=$2
windres=$(command -v x86_64-w64-mingw32-windres) || {
    echo "x86_64-w64-mingw32-windres is missing (Debian: binutils-mingw-w64-x86-64)" >&2
    exit 1
}
cd "$rc_dir"
"$windres" --preprocessor="$(command -v cpp)" --preprocessor-arg=-P Tunerix_Convert.rc -O coff -o "$out"
listing=$("$windres" -J coff -i "$out" -O rc)
for expected in '"MAINICON" 14' '1 24' 'FILEVERSION 1, 0, 0, 0' 'VALUE "ProductName", "Tunerix_Convert"' \
    'VALUE "ProgramID"' 'VALUE "Translation", 0x409, 1252' 'FILEOS 0x4' 'FILETYPE 0x1'; do
    grep -qF "$expected" <<<"$listing" || { echo "missing from the resources: $expected" >&2; exit 1; }
done
grep -q 'PerMonitorV2' Tunerix_Convert.manifest
# tunerix.exe's: the same icon and a version block of its own.
cli_out="${out%.*}-cli.${out##*.}"
"$windres" --preprocessor="$(command -v cpp)" --preprocessor-arg=-P ../../cli/resources/tunerix.rc \
    -O coff -o "$cli_out"
listing=$("$windres" -J coff -i "$cli_out" -O rc)
for expected in '"MAINICON" 14' 'FILEVERSION 1, 0, 0, 0' 'VALUE "ProductName", "Tunerix Converter"' \
    'VALUE "OriginalFilename", "tunerix.exe"' 'FILETYPE 0x1'; do
    grep -qF "$expected" <<<"$listing" || { echo "missing from tunerix's resources: $expected" >&2; exit 1; }
done
echo "resources compile: $out $cli_out"
