#!/usr/bin/env bash
# ./run.sh              installs what is missing, builds, and starts the window (Tunerix_Convert)
# ./run.sh ARGUMENTS    the same set-up, then runs the tunerix command line with ARGUMENTS
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"

tunerix_install "${TUNERIX_PACKAGES[@]}"
tunerix_build "$TUNERIX_ROOT/build" -DCMAKE_BUILD_TYPE=Release -DTUNERIX_TESTS=OFF -DTUNERIX_BENCH=OFF

if [ $# -gt 0 ]; then
    exec "$TUNERIX_ROOT/build/cli/tunerix" "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to show the window on; convert with ./run.sh --from KIND --to KIND FILE (./run.sh --help lists the kinds)" >&2
    exit 1
fi
exec "$TUNERIX_ROOT/build/ui/Tunerix_Convert"
