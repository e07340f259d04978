#!/usr/bin/env bash
# Takes the README's picture of the window under Xvfb: ./scripts/screenshot.sh [FILE.png]
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"
tunerix_install "${TUNERIX_PACKAGES[@]}" xvfb xauth
tunerix_build "$TUNERIX_ROOT/build" -DCMAKE_BUILD_TYPE=Release -DTUNERIX_TESTS=OFF -DTUNERIX_BENCH=OFF
out=${1:-$TUNERIX_ROOT/docs/window.png}
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1024x600x24" "$TUNERIX_ROOT/build/ui/tunerix_screenshot" "$out"
echo "$out"
