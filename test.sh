#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and the Debian package from a Release build, runs the whole suite with ctest (the package test
# among them), then every fuzz target for 10 seconds on its corpus.
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"

tunerix_install "${TUNERIX_PACKAGES[@]}" "${TUNERIX_TEST_PACKAGES[@]}" "${TUNERIX_FUZZ_PACKAGES[@]}"
# The Debian package comes from a Release build of its own; the package test checks it.
tunerix_build "$TUNERIX_ROOT/build-package" -DCMAKE_BUILD_TYPE=Release -DTUNERIX_TESTS=OFF \
    -DTUNERIX_BENCH=OFF -DTUNERIX_PACKAGE=ON
tunerix_build "$TUNERIX_ROOT/build-test" -DCMAKE_BUILD_TYPE=Debug -DTUNERIX_SANITIZE=ON \
    -DTUNERIX_PACKAGE_BUILD_DIR="$TUNERIX_ROOT/build-package"
ctest --test-dir "$TUNERIX_ROOT/build-test" --output-on-failure -j"$(nproc)"
"$TUNERIX_ROOT/fuzz.sh" 10
