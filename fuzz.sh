#!/usr/bin/env bash
# ./fuzz.sh [SECONDS]: builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for SECONDS (default 60) on its corpus in fuzz/corpus.
# Fails on any crash, leak, hang (over 2 s for one input) or sanitizer report; the input that
# caused it is kept in build-fuzz/artifacts/. With TUNERIX_FUZZ_SEED set, every target starts
# from that seed, so a run is repeatable (./test.sh sets 1: its verdict does not depend on luck).
set -euo pipefail
seconds=${1:-60}
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"
tunerix_install "${TUNERIX_PACKAGES[@]}" "${TUNERIX_FUZZ_PACKAGES[@]}"
build="$TUNERIX_ROOT/build-fuzz"
tunerix_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTUNERIX_FUZZ=ON -DTUNERIX_TESTS=OFF -DTUNERIX_BENCH=OFF -DTUNERIX_GUI=OFF
mkdir -p "$build/artifacts"
failed=()
for corpus in "$TUNERIX_ROOT"/fuzz/corpus/*/; do
    target=$(basename "$corpus")
    work=$(mktemp -d)
    # New inputs go to a scratch directory; the committed corpus only seeds the run.
    if "$build/fuzz/fuzz_$target" ${TUNERIX_FUZZ_SEED:+-seed="$TUNERIX_FUZZ_SEED"} \
        -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 \
        -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 "$work" "$corpus" \
        >"$build/fuzz_$target.log" 2>&1; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$target.log" | grep -o '[0-9]*$' || true)
        echo "fuzz_$target: ${runs:-?} inputs in ${seconds}s, corpus $(ls "$work" | wc -l) new + $(ls "$corpus" | wc -l) seeds, no finding"
    else
        echo "fuzz_$target: FAILED, see $build/fuzz_$target.log" >&2
        grep -E "ERROR|SUMMARY|broken promise" "$build/fuzz_$target.log" | head -5 >&2 || true
        failed+=("$target")
    fi
    rm -rf "$work"
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzzing found faults in: ${failed[*]}" >&2; exit 1; }
