#!/usr/bin/env bash
# shellcheck disable=SC2016 # $INSTDIR in the lists below is NSIS's, not the shell's
# The Windows setup program from the portable zip's folder, with NSIS (Debian's nsis):
#   scripts/windows-installer.sh STAGE_DIR VERSION
# Prints the path of tunerix-converter-VERSION-setup.exe, written beside STAGE_DIR.
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
stage=$(realpath "$1")
version=$2
work="$stage.nsis"
rm -rf "$work"
mkdir -p "$work"
# The files as the zip holds them: installed one by one, and removed the same way, folders
# after their files, deepest first, each only when empty.
(
    cd "$stage"
    find . -type d ! -name . | sort | while read -r d; do
        printf 'CreateDirectory "$INSTDIR\\%s"\n' "${d#./}"
    done
    find . -type f | sort | while read -r f; do
        f=${f#./}
        printf 'SetOutPath "$INSTDIR\\%s"\nFile "%s\\%s"\n' "$(dirname "$f" | sed 's/^\.$//')" \
            "$stage" "$f"
    done
) | sed 's|/|\\|g; s|\\"$|"|' >"$work/files.nsh"
(
    cd "$stage"
    find . -type f | sort | while read -r f; do printf 'Delete "$INSTDIR\\%s"\n' "${f#./}"; done
    find . -type d ! -name . | sort -r | while read -r d; do printf 'RMDir "$INSTDIR\\%s"\n' "${d#./}"; done
) | sed 's|/|\\|g' >"$work/unfiles.nsh"
# The project's licence, as the licence page shows it.
{
    echo "Tunerix Converter"
    echo "Copyright 2026 Tunerix Developers"
    echo
    sed -n '/^License: Expat$/,$p' "$TUNERIX_ROOT/packaging/copyright" | tail -n +2 |
        sed 's/^ \.$//; s/^ //'
} | sed 's/$/\r/' >"$work/licence.txt"
out="$(dirname "$stage")/tunerix-converter-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$work/files.nsh" \
    -DUNFILES="$work/unfiles.nsh" -DLICENCE="$work/licence.txt" \
    -DICON="$TUNERIX_ROOT/ui/resources/tunerix.ico" -DOUTFILE="$out" \
    "$TUNERIX_ROOT/packaging/windows/installer.nsi" >"$work/makensis.log" 2>&1 || {
    cat "$work/makensis.log" >&2
    exit 1
}
echo "$out"
