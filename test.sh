#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the whole suite with ctest, then every fuzz target for 10 seconds on its corpus.
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"

tunerix_install "${TUNERIX_PACKAGES[@]}" "${TUNERIX_TEST_PACKAGES[@]}" "${TUNERIX_FUZZ_PACKAGES[@]}"
tunerix_build "$TUNERIX_ROOT/build-test" -DCMAKE_BUILD_TYPE=Debug -DTUNERIX_SANITIZE=ON
ctest --test-dir "$TUNERIX_ROOT/build-test" --output-on-failure -j"$(nproc)"
"$TUNERIX_ROOT/fuzz.sh" 10
