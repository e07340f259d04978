#!/usr/bin/env bash
# The Debian package in one command, on a fresh Debian 12 as root: installs what the package build
# needs (and nothing for the tests), builds only what ships, and prints the .deb's path.
#   scripts/package.sh [BUILD_DIR]    (default: build-package)
# Then: apt install ./build-package/tunerix-converter_<version>_amd64.deb
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"

dir=$(realpath -m "${1:-$TUNERIX_ROOT/build-package}")
tunerix_install "${TUNERIX_PACKAGES[@]}" "${TUNERIX_PACKAGE_PACKAGES[@]}"
tunerix_build "$dir" -DCMAKE_BUILD_TYPE=Release -DTUNERIX_TESTS=OFF -DTUNERIX_BENCH=OFF \
    -DTUNERIX_PACKAGE=ON
echo "packaging (cpack -G DEB; log in $dir/cpack.log)" >&2
rm -f "$dir"/tunerix-converter_*.deb
if ! (cd "$dir" && cpack -G DEB) >"$dir/cpack.log" 2>&1; then
    tail -n 40 "$dir/cpack.log" >&2
    echo "packaging failed (the log's last lines above)" >&2
    exit 1
fi
ls "$dir"/tunerix-converter_*_amd64.deb
