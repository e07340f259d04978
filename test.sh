#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole suite with ctest.
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"

tunerix_install "${TUNERIX_PACKAGES[@]}" "${TUNERIX_TEST_PACKAGES[@]}"
tunerix_build "$TUNERIX_ROOT/build-test" -DCMAKE_BUILD_TYPE=Debug -DTUNERIX_SANITIZE=ON
ctest --test-dir "$TUNERIX_ROOT/build-test" --output-on-failure -j"$(nproc)"
