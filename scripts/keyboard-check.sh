#!/usr/bin/env bash
# Converts samples/radio.txt with the keyboard alone in the real program under Xvfb, through the
# real file dialog and message box, and checks on the way what only a real display shows:
# ./scripts/keyboard-check.sh
#   - Qt's own options on the command line (-qwindowtitle, -reverse) change nothing;
#   - the completion box stands in the middle of the screen's work area, wherever the window is;
#   - the file dialog, reopened, holds the full path confirmed last, and keeps no settings;
#   - the link is one tab stop after Close: Enter opens the homepage, Shift+Tab goes back to Close;
#   - a further kind on each side of the lists, samples/radio.m3u8 into radio.xspf.
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"
tunerix_install "${TUNERIX_PACKAGES[@]}" xvfb xauth xdotool
tunerix_build "$TUNERIX_ROOT/build" -DCMAKE_BUILD_TYPE=Release -DTUNERIX_TESTS=OFF -DTUNERIX_BENCH=OFF

if [ "${1:-}" != "--inside" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside
fi
fail() {
    echo "keyboard check: $*" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
}
program="$TUNERIX_ROOT/build/ui/Tunerix_Convert"
target="$TUNERIX_ROOT/build/ui/favorites.mpc_lst"
rm -f "$target"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The homepage goes to a stand-in browser that notes what it was asked to open.
mkdir "$scratch/bin"
printf '#!/bin/sh\necho "$1" >> "%s/opened"\n' "$scratch" >"$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
HOME="$scratch/home" PATH="$scratch/bin:$PATH" "$program" -qwindowtitle Forged -reverse 2>/dev/null &
pid=$!
window=$(xdotool search --sync --name "Tunerix Converter" | head -n 1)
if xdotool search --name "^Forged$" >/dev/null 2>&1; then fail "-qwindowtitle changed the caption"; fi
# Without a window manager nobody gives a window the focus; do what one would, before each key.
keys() {
    for key in "$@"; do
        xdotool windowfocus "$(xdotool search --onlyvisible --name . | tail -n 1)" 2>/dev/null || true
        xdotool key "$key"
        sleep 0.7
    done
}
xdotool windowmove "$window" 0 0
sleep 0.5
keys Tab Down          # the target list: MPC-BE
keys Tab Return        # Convert is disabled, so Tab reaches Open: the file dialog
xdotool type --delay 20 "$TUNERIX_ROOT/samples/radio.txt"
keys Return            # confirm the file
keys shift+Tab Return  # Convert, then the completion message
box=$(xdotool search --onlyvisible --name "^Tunerix_convert$" | tail -n 1)
[ -n "$box" ] || fail "no completion message"
eval "$(xdotool getwindowgeometry --shell "$box")"
expected_x=$(((1024 - WIDTH) / 2)) expected_y=$(((768 - HEIGHT) / 2))
if [ $((X - expected_x)) -gt 2 ] || [ $((expected_x - X)) -gt 2 ] ||
    [ $((Y - expected_y)) -gt 2 ] || [ $((expected_y - Y)) -gt 2 ]; then
    fail "the message box stands at $X,$Y, not centred at $expected_x,$expected_y"
fi
keys Return            # OK
rm -f "$target"
keys Tab Return Return # Open again: the field holds the full path, and Enter takes it
keys shift+Tab Return  # Convert the same file again
keys Return            # OK
[ -f "$target" ] || fail "the reopened dialog did not hold the path confirmed last"
keys Tab Tab Tab       # Open, Close, the link
keys Return            # the homepage
keys shift+Tab Return  # back to Close, which closes
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Shift+Tab from the link and Enter did not close the window"
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status"
grep -q "^http" "$scratch/opened" 2>/dev/null || fail "Enter on the link opened nothing"
[ "$(wc -l <"$scratch/opened")" -eq 1 ] || fail "the link opened more than once"
[ ! -e "$scratch/home/.config/QtProject.conf" ] || fail "the file dialog kept its settings"
grep -q "Path=http://oe1.example/live" <(iconv -f UTF-16LE -t UTF-8 "$target") ||
    fail "no conversion in $target"

# A further kind on each side: M3U into XSPF, by keys alone too.
xspf="$TUNERIX_ROOT/build/ui/radio.xspf"
rm -f "$xspf"
HOME="$scratch/home" PATH="$scratch/bin:$PATH" "$program" 2>/dev/null &
pid=$!
xdotool search --sync --name "Tunerix Converter" >/dev/null
sleep 0.5
keys Down Down Down Down Down # the source list: M3U / M3U8 playlist
keys Tab Down Down Down Down  # the target list: XSPF playlist
keys Tab Return               # Open: the file dialog
xdotool type --delay 20 "$TUNERIX_ROOT/samples/radio.m3u8"
keys Return shift+Tab Return  # confirm the file, Convert
keys Return                   # OK
keys Tab Tab Return           # Open, Close, which closes
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Close did not close the window"
wait "$pid" || fail "the program ended with $?"
grep -q "<location>http://oe1.example/live</location>" "$xspf" 2>/dev/null ||
    fail "no M3U converted into $xspf"
echo "converted by keyboard into $target and $xspf; the link opened $(cat "$scratch/opened");" \
    "the program ended with status 0"
