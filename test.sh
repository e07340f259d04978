#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer,
# the Debian package from a Release build and the Windows programs, runs the whole suite with ctest
# (the package test and the Windows programs under Wine among them), then every fuzz target for 10
# seconds on its corpus, from a fixed seed.
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"

tunerix_install "${TUNERIX_PACKAGES[@]}" "${TUNERIX_PACKAGE_PACKAGES[@]}" \
    "${TUNERIX_WINDOWS_PACKAGES[@]}" "${TUNERIX_TEST_PACKAGES[@]}" "${TUNERIX_FUZZ_PACKAGES[@]}"
# The Debian package, as scripts/package.sh makes it; the package test checks it.
"$TUNERIX_ROOT/scripts/package.sh" "$TUNERIX_ROOT/build-package" >/dev/null
# The Windows programs and the zip, as scripts/windows-build.sh makes them (the first time with
# Qt and SQLite for Windows from Debian's sources); the windows_* tests run them under Wine.
"$TUNERIX_ROOT/scripts/windows-build.sh" "$TUNERIX_ROOT/build-windows" >/dev/null
tunerix_build "$TUNERIX_ROOT/build-test" -DCMAKE_BUILD_TYPE=Debug -DTUNERIX_SANITIZE=ON \
    -DTUNERIX_PACKAGE_BUILD_DIR="$TUNERIX_ROOT/build-package" \
    -DTUNERIX_WINDOWS_BUILD_DIR="$TUNERIX_ROOT/build-windows"
ctest --test-dir "$TUNERIX_ROOT/build-test" --output-on-failure -j"$(nproc)"
TUNERIX_FUZZ_SEED=${TUNERIX_FUZZ_SEED:-1} "$TUNERIX_ROOT/fuzz.sh" 10
