#!/usr/bin/env bash
# Converts samples/radio.txt with the keyboard alone in the real program under Xvfb, through the
# real file dialog and message box: ./scripts/keyboard-check.sh
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"
tunerix_install "${TUNERIX_PACKAGES[@]}" xvfb xauth xdotool
tunerix_build "$TUNERIX_ROOT/build" -DCMAKE_BUILD_TYPE=Release -DTUNERIX_TESTS=OFF -DTUNERIX_BENCH=OFF

if [ "${1:-}" != "--inside" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside
fi
program="$TUNERIX_ROOT/build/ui/Tunerix_Convert"
target="$TUNERIX_ROOT/build/ui/favorites.mpc_lst"
rm -f "$target"
"$program" 2>/dev/null &
pid=$!
window=$(xdotool search --sync --name "Tunerix Converter" | head -n 1)
# Without a window manager nobody gives a window the focus; do what one would, before each key.
keys() {
    for key in "$@"; do
        xdotool windowfocus "$(xdotool search --onlyvisible --name . | tail -n 1)" 2>/dev/null || true
        xdotool key "$key"
        sleep 0.7
    done
}
keys Tab Down          # the target list: MPC-BE
keys Tab Return        # Convert is disabled, so Tab reaches Open: the file dialog
xdotool type --delay 20 "$TUNERIX_ROOT/samples/radio.txt"
keys Return            # confirm the file
keys shift+Tab Return  # Convert, then the completion message
keys Return            # OK
xdotool windowfocus "$window"
keys alt+c             # Close
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; echo "Alt+C did not close the window" >&2; exit 1; }
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || { echo "the program ended with $status" >&2; exit 1; }
grep -q "Path=http://oe1.example/live" <(iconv -f UTF-16LE -t UTF-8 "$target") ||
    { echo "no conversion in $target" >&2; exit 1; }
echo "converted by keyboard into $target; the program ended with status 0"
