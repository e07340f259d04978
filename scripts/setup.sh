# Shared by run.sh and test.sh: install what is missing, then build.
# Everything here reports on stderr, so that tunerix's standard output stays its own.

TUNERIX_PACKAGES=(cmake g++ make pkg-config qt6-base-dev libsqlite3-dev libexpat1-dev sqlite3
    fonts-dejavu-core)
# The Debian package: cpack's dependencies from the shared libraries need dpkg-shlibdeps and file.
TUNERIX_PACKAGE_PACKAGES=(dpkg-dev file)
# The tests also compile the Windows resources and the Windows layer with MinGW-w64 and run that
# layer's test under Wine, check the Debian package (lintian, the desktop entry, AppStream's
# metadata, the manual pages), write onto a FAT image mounted through FUSE, and set an ACL on a
# target.
TUNERIX_TEST_PACKAGES=(binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine64 cpp lintian
    desktop-file-utils appstream man-db xvfb xauth clang-format dosfstools fusefat acl python3)
# ./fuzz.sh builds with clang's libFuzzer.
TUNERIX_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

tunerix_missing_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    echo "${missing[@]}"
}

tunerix_install() {
    local missing
    missing=$(tunerix_missing_packages "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: $missing (run as root, or: sudo apt-get install $missing)" >&2
        return 1
    fi
    echo "installing: $missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    local log
    log=$(mktemp)
    # shellcheck disable=SC2086
    if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing; } \
        >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "installing failed (apt-get's last lines above)" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}

# tunerix_build DIR [cmake options...]
tunerix_build() {
    local dir=$1
    shift
    local log="$dir/build.log"
    mkdir -p "$dir"
    echo "building in ${dir#"$PWD"/} (a few minutes the first time; log in $log)" >&2
    if ! { cmake -S "$TUNERIX_ROOT" -B "$dir" "$@" && cmake --build "$dir" -j"$(nproc)"; } >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "building failed (the log's last lines above; all of it in $log)" >&2
        return 1
    fi
}

# The Windows build: MinGW-w64, the host Qt tools for cross-compiling qtbase, Ninja, and what
# apt-get source and SQLite's amalgamation need.
TUNERIX_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 qt6-base-dev
    qt6-base-dev-tools cmake ninja-build dpkg-dev tcl zip nsis wine64)

# qtbase for Windows as the programs and their tests use it: Core, Gui, Widgets, Network with
# the Schannel TLS backend (the check of stations; no OpenSSL to ship), Test, the windows
# platform plugin and styles, PNG for the icon. Everything else is left out, so that a fresh
# machine builds it in about a quarter of an hour on two cores.
TUNERIX_QT_WINDOWS_OPTIONS=(-DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_schannel=ON -DINPUT_openssl=no -DFEATURE_sql=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_concurrent=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_sql_sqlite=OFF -DFEATURE_system_zlib=OFF -DFEATURE_xml=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
    -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_pdf=OFF -DFEATURE_tuiotouch=OFF -DFEATURE_movie=OFF)

# The cache's name says what is in it: another set of options builds another folder.
tunerix_windows_deps_dir() {
    local options
    options=$(printf '%s\n' "${TUNERIX_QT_WINDOWS_OPTIONS[@]}" | sha256sum | cut -c1-8)
    echo "${TUNERIX_WINDOWS_DEPS:-/var/cache/tunerix/win64-qt6.4.2-$options-sqlite3.40.1}"
}

# Expat apart from Qt, so that adding it did not mean building Qt again.
tunerix_windows_expat_dir() {
    echo "${TUNERIX_WINDOWS_EXPAT:-/var/cache/tunerix/win64-expat2.5.0}"
}

# deb-src entries for the machine's own Debian archives and suites, once.
tunerix_enable_deb_src() {
    local list=/etc/apt/sources.list.d/tunerix-deb-src
    if [ -f "$list.sources" ] || [ -f "$list.list" ] ||
        grep -rqsE "^Types:.*deb-src|^deb-src " /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    echo "adding deb-src entries beside the machine's Debian sources" >&2
    local f new
    new=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # Each enabled stanza of Debian's archives again, for source packages.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /Types:[^\n]*deb/ && /debian/ && !/Enabled: *no/ {
                 sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done >"$new"
    [ -s "$new" ] && install -m 644 "$new" "$list.sources"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list >"$new"
        [ -s "$new" ] && install -m 644 "$new" "$list.list"
    fi
    rm -f "$new"
    apt-get update -qq >&2
}

# Where the Windows programs find their DLLs: the dependencies' and MinGW-w64's runtime.
tunerix_windows_dll_dirs() {
    local deps=$1
    echo "$deps/qt/bin" "$deps/sqlite/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix \
        -print-file-name=libstdc++-6.dll)")" /usr/x86_64-w64-mingw32/lib
}

# tunerix_windows_runtime DEPS STAGE: copies into STAGE every DLL that its .exe and .dll files
# import (and what those import) from the directories above; Windows' own DLLs are not there.
tunerix_windows_runtime() {
    local deps=$1 stage=$2 dirs file dll d found
    read -r -a dirs <<<"$(tunerix_windows_dll_dirs "$deps")"
    local pending=("$stage"/*.exe "$stage"/*/*.dll)
    while [ ${#pending[@]} -gt 0 ]; do
        file=${pending[0]}
        pending=("${pending[@]:1}")
        for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\tDLL Name: //p'); do
            [ -f "$stage/$dll" ] && continue
            found=""
            for d in "${dirs[@]}"; do
                if [ -f "$d/$dll" ]; then
                    found="$d/$dll"
                    break
                fi
            done
            [ -z "$found" ] && continue
            cp "$found" "$stage/$dll"
            pending+=("$stage/$dll")
        done
    done
}
