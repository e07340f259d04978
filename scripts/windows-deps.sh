#!/usr/bin/env bash
# The Windows dependencies, built once: Qt 6.4.2's qtbase (Core, Gui, Widgets, Test, the
# windows platform plugin and the Windows styles), SQLite 3.40.1 and Expat 2.5.0 (a static
# library) for x86_64 Windows, with Debian's MinGW-w64, from Debian's own source packages (the
# versions the Linux build uses), into cache folders outside the clone. Does nothing for a folder
# that is complete.
#   scripts/windows-deps.sh            prints the Qt and SQLite folder
# TUNERIX_WINDOWS_DEPS sets that folder (default: /var/cache/tunerix/win64-qt6.4.2-OPTIONS-sqlite3.40.1,
# OPTIONS a hash of the configure options in scripts/setup.sh),
# TUNERIX_WINDOWS_EXPAT Expat's (default: /var/cache/tunerix/win64-expat2.5.0).
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"

toolchain="$TUNERIX_ROOT/cmake/mingw-w64-x86_64.cmake"

# Expat: Debian's source of the version the Linux build links, the newest revision the mirror
# serves (a mirror may list a security revision whose files it does not hold).
expat=$(tunerix_windows_expat_dir)
if [ ! -f "$expat/complete" ]; then
    tunerix_install "${TUNERIX_WINDOWS_PACKAGES[@]}"
    tunerix_enable_deb_src
    echo "building Expat for Windows" >&2
    rm -rf "$expat" "$expat.work"
    mkdir -p "$expat.work"
    (
        cd "$expat.work"
        for version in $(apt-cache showsrc expat | sed -n 's/^Version: 2\.5\.0/2.5.0/p' | sort -rV); do
            apt-get source -qq "expat=$version" && break
        done
        src=$(find . -maxdepth 1 -type d -name 'expat-*' | head -n 1)
        [ -n "$src" ] || exit 1
        cmake -S "$src/expat" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$expat" -DEXPAT_SHARED_LIBS=OFF \
            -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
            -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF &&
            # Debian's security patches test XML_DTD == 1, as its autotools build defines it; the
            # CMake build's header defines it empty.
            sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' build/expat_config.h &&
            cmake --build build && cmake --install build
    ) >"$expat.log" 2>&1 || {
        tail -n 30 "$expat.log" >&2
        echo "building Expat failed" >&2
        exit 1
    }
    rm -rf "$expat.work" "$expat.log"
    touch "$expat/complete"
fi

cache=$(tunerix_windows_deps_dir)
if [ -f "$cache/complete" ]; then
    echo "$cache"
    exit 0
fi
started=$(date +%s)
tunerix_install "${TUNERIX_WINDOWS_PACKAGES[@]}"

# Source packages need deb-src entries: the machine's own archives and suites, as deb-src.
tunerix_enable_deb_src

work="$cache.work"
rm -rf "$cache" "$work/qt" "$work/sqlite"
if [ ! -f "$work/src/fetched" ]; then
    rm -rf "$work"
    mkdir -p "$work/src"
    echo "fetching the source packages qt6-base and sqlite3" >&2
    (cd "$work/src" && apt-get source -qq qt6-base sqlite3 >"$work/source.log" 2>&1) || {
        tail -n 20 "$work/source.log" >&2
        echo "apt-get source failed" >&2
        exit 1
    }
    touch "$work/src/fetched"
fi
qtsrc=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
sqlitesrc=$(find "$work/src" -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)

# SQLite: the amalgamation, one DLL as sqlite3.dll, with the options Debian's build uses that
# matter for reading.
echo "building SQLite for Windows" >&2
mkdir -p "$cache/sqlite/bin" "$cache/sqlite/lib" "$cache/sqlite/include"
(
    cd "$work"
    mkdir -p sqlite && cd sqlite
    if [ ! -f "$sqlitesrc/sqlite3.c" ]; then
        # Debian's source is the canonical tree: the amalgamation is made from it.
        "$sqlitesrc/configure" --disable-tcl >/dev/null
        make -j"$(nproc)" sqlite3.c >/dev/null
        amalgamation=$PWD
    else
        amalgamation=$sqlitesrc
    fi
    x86_64-w64-mingw32-gcc-posix -O2 -shared -DSQLITE_API='__declspec(dllexport)' \
        -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_THREADSAFE=1 \
        "$amalgamation/sqlite3.c" -o "$cache/sqlite/bin/sqlite3.dll" \
        -Wl,--out-implib,"$cache/sqlite/lib/libsqlite3.dll.a"
    cp "$amalgamation/sqlite3.h" "$amalgamation/sqlite3ext.h" "$cache/sqlite/include/"
) >"$work/sqlite.log" 2>&1 || {
    tail -n 30 "$work/sqlite.log" >&2
    echo "building SQLite failed" >&2
    exit 1
}

# qtbase: only what the programs and their tests use. Debian's source leaves out the Wintab
# header, hence no tablet events.
echo "configuring qtbase for Windows (log in $work/qt.log)" >&2
cmake -S "$qtsrc" -B "$work/qt" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$cache/qt" \
    "${TUNERIX_QT_WINDOWS_OPTIONS[@]}" >"$work/qt.log" 2>&1 || {
    tail -n 40 "$work/qt.log" >&2
    echo "configuring qtbase failed" >&2
    exit 1
}
echo "building qtbase for Windows (tens of minutes on two cores)" >&2
{ cmake --build "$work/qt" -j"$(nproc)" && cmake --install "$work/qt"; } >>"$work/qt.log" 2>&1 || {
    tail -n 40 "$work/qt.log" >&2
    echo "building qtbase failed (log: $work/qt.log)" >&2
    exit 1
}
rm -rf "$work"
echo "built in $(( $(date +%s) - started )) s" >"$cache/complete"
echo "Windows dependencies $(cat "$cache/complete") into $cache" >&2
echo "$cache"
