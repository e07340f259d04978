#!/usr/bin/env bash
# Every C++ source and header as .clang-format lays it out (Debian's clang-format).
#   check-format.sh SOURCE_DIR
set -euo pipefail
cd "$1"
files=$(find core platform formats conversion check ui cli tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) | sort)
if ! clang-format --dry-run -Werror $files; then
    echo "not formatted: run clang-format -i on the files above"
    exit 1
fi
echo "$(wc -w <<<"$files") files formatted"
