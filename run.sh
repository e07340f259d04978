#!/usr/bin/env bash
# ./run.sh              installs what is missing, builds, and starts the window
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
echo "The window is not built yet. Convert with: ./run.sh --from KIND --to KIND FILE (see ./run.sh --help)" >&2
exit 1
