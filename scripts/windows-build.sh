#!/usr/bin/env bash
# The Windows build: Tunerix_Convert.exe and tunerix.exe cross-built with MinGW-w64 against the
# dependencies scripts/windows-deps.sh builds (once), with the core's test programs beside them,
# and the portable zip: both programs, the DLLs they need, the windows platform plugin, the
# Windows style, the Schannel TLS backend (for tunerix --check), SQLite (Expat is linked in), a
# README.txt for Windows users and the licences of what it holds; and the setup program
# tunerix-converter-VERSION-setup.exe beside it, from the same files (scripts/windows-installer.sh).
# Prints the zip's path.
#   scripts/windows-build.sh [BUILD_DIR]    (default: build-windows)
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"

dir=$(realpath -m "${1:-$TUNERIX_ROOT/build-windows}")
deps=$("$TUNERIX_ROOT/scripts/windows-deps.sh")
expat=$(tunerix_windows_expat_dir)
tunerix_install "${TUNERIX_WINDOWS_PACKAGES[@]}"
tunerix_build "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$TUNERIX_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DQt6_DIR="$deps/qt/lib/cmake/Qt6" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DSQLite3_INCLUDE_DIR="$deps/sqlite/include" -DSQLite3_LIBRARY="$deps/sqlite/lib/libsqlite3.dll.a" \
    -DEXPAT_INCLUDE_DIR="$expat/include" -DEXPAT_LIBRARY="$expat/lib/libexpat.a" \
    -DTUNERIX_BENCH=OFF -DTUNERIX_WINE_TEST=OFF

version=$(sed -n 's/^project(TunerixConverter VERSION \([0-9.]*\).*/\1/p' "$TUNERIX_ROOT/CMakeLists.txt")
name=tunerix-converter-$version-win64
stage="$dir/$name"
rm -rf "$stage" "$dir/$name.zip"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/tls" "$stage/licences"
cp "$dir/ui/Tunerix_Convert.exe" "$dir/cli/tunerix.exe" "$stage/"
cp "$deps/qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$deps/qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$deps/qt/plugins/tls/qschannelbackend.dll" "$stage/tls/"
tunerix_windows_runtime "$deps" "$stage"
# Debug sections are most of the DLLs' size and of no use to a user.
find "$stage" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
# A README for whoever unpacked the zip, with Windows' line ends.
sed 's/$/\r/' "$TUNERIX_ROOT/packaging/windows/README.txt" >"$stage/README.txt"
# What ships, each with the terms it comes under: Debian's copyright files of the same sources.
cp "$TUNERIX_ROOT/packaging/copyright" "$stage/licences/tunerix-converter.txt"
cp /usr/share/doc/libqt6core6/copyright "$stage/licences/qt6-base.txt"
cp /usr/share/common-licenses/LGPL-3 "$stage/licences/LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/licences/GPL-3.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64.txt"
cp /usr/share/doc/libsqlite3-0/copyright "$stage/licences/sqlite3.txt"
cp /usr/share/doc/libexpat1/copyright "$stage/licences/expat.txt"
(cd "$dir" && zip -qr "$name.zip" "$name")
# The setup program, from the same files.
"$TUNERIX_ROOT/scripts/windows-installer.sh" "$stage" "$version" >/dev/null
echo "$dir/$name.zip"
