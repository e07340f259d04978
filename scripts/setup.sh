# Shared by run.sh and test.sh: install what is missing, then build.
# Everything here reports on stderr, so that tunerix's standard output stays its own.

TUNERIX_PACKAGES=(cmake g++ make pkg-config qt6-base-dev libsqlite3-dev sqlite3 fonts-dejavu-core)
# The Debian package: cpack's dependencies from the shared libraries need dpkg-shlibdeps and file.
TUNERIX_PACKAGE_PACKAGES=(dpkg-dev file)
# The tests also compile the Windows resources and the Windows layer with MinGW-w64 and run that
# layer's test under Wine, and check the Debian package (lintian, the desktop entry, the manual
# pages).
TUNERIX_TEST_PACKAGES=(binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine64 cpp lintian
    desktop-file-utils man-db)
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
