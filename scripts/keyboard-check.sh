#!/usr/bin/env bash
# Converts samples/radio.txt with the keyboard alone in the real program under Xvfb, through the
# real file dialog and message box, and checks on the way what only a real display shows:
# ./scripts/keyboard-check.sh
#   - Qt's own options on the command line (-qwindowtitle, -reverse) change nothing;
#   - the completion box stands in the middle of the screen's work area, wherever the window is;
#   - the file dialog, reopened, holds the full path confirmed last, and keeps no settings;
#   - the link is one tab stop after Close: Enter opens the homepage, Shift+Tab goes back to Close;
#   - a further kind on each side of the lists, samples/radio.m3u8 into radio.xspf;
#   - 10^6 stations with "Leave out stations that no longer play" (Alt+P): the progress box shows
#     while the check runs, the window under it repaints where the box was dragged over it, and
#     Esc calls the check off, writing nothing.
set -euo pipefail
TUNERIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=setup.sh
source "$TUNERIX_ROOT/scripts/setup.sh"
tunerix_install "${TUNERIX_PACKAGES[@]}" xvfb xauth xdotool x11-apps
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

# A million stations on a server of 127.0.0.1 that takes every request and never answers, with
# "Leave out stations that no longer play": the check lasts until Esc calls it off.
python3 -c 'import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
time.sleep(600)' "$scratch/port" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 50); do [ -s "$scratch/port" ] && break; sleep 0.1; done
port=$(cat "$scratch/port")
awk -v port="$port" 'BEGIN { for (i = 0; i < 1000000; ++i)
    printf "Station %d;http://127.0.0.1:%s/s%d\r\n", i, port, i % 8 }' >"$scratch/big.txt"
mpc_target=$target
target="$TUNERIX_ROOT/build/ui/favorites.cfg"
rm -f "$target"
HOME="$scratch/home" PATH="$scratch/bin:$PATH" "$program" 2>/dev/null &
pid=$!
window=$(xdotool search --sync --name "Tunerix Converter" | head -n 1)
xdotool windowmove "$window" 0 0
sleep 0.5
keys alt+p                   # Leave out stations that no longer play, which takes the focus
keys Tab Tab Tab Return      # ComboBox1, ComboBox2, Open (Convert is disabled): the file dialog
xdotool type --delay 20 "$scratch/big.txt"
keys Return shift+Tab        # confirm the file; Convert
eval "$(xdotool getwindowgeometry --shell "$window")"
region="$X $Y $WIDTH $HEIGHT"
xwd -root -silent >"$scratch/before.xwd"
xdotool key Return           # Convert
sleep 2
box=$(xdotool search --onlyvisible --name "^Tunerix_convert$" | head -n 1)
[ -n "$box" ] || fail "no progress box"
# Dragged over the window and away: the window shows no trace of it.
xdotool windowmove "$box" 40 40
sleep 0.5
xdotool windowmove "$box" 600 500
sleep 1
xwd -root -silent >"$scratch/during.xwd"
# The window's area in the two pictures, pixel by pixel (a focus frame may differ).
differing=$(python3 - "$scratch/before.xwd" "$scratch/during.xwd" $region <<'PY'
import struct, sys
def pixels(path):
    data = open(path, "rb").read()
    h = struct.unpack(">25I", data[:100])
    return data[h[0] + 12 * h[19]:], h[12]
(a, bpl), (b, _) = pixels(sys.argv[1]), pixels(sys.argv[2])
x, y, w, h = map(int, sys.argv[3:7])
def at(p, r, c):
    o = (y + r) * bpl + 4 * (x + c)
    return p[o:o + 3]
print(sum(at(a, r, c) != at(b, r, c) for r in range(h) for c in range(w)))
PY
)
[ "$differing" -lt 2000 ] || fail "$differing pixels of the window changed under the progress box"
xdotool windowfocus "$box" 2>/dev/null || true
xdotool key Escape           # calls the check off
said=""
for _ in $(seq 100); do
    said=$(xdotool search --onlyvisible --name "^Tunerix_convert$" 2>/dev/null | head -n 1) || true
    [ -n "$said" ] && [ "$said" != "$box" ] && break
    said=""
    sleep 0.1
done
[ -n "$said" ] || fail "nothing said after Esc"
keys Return alt+c            # "Nothing was written.", then Close
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the window did not close after the work was called off"
wait "$pid" || fail "the program ended with $?"
[ ! -e "$target" ] || fail "a check called off wrote $target"

echo "converted by keyboard into $mpc_target and $xspf; the link opened $(cat "$scratch/opened");" \
    "10^6 stations showed the progress box, the window repainted under it ($differing pixels" \
    "differed), Esc wrote nothing; the program ended with status 0"
