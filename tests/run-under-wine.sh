#!/usr/bin/env bash
# Runs the Windows layer's test under Wine: headless, in a throwaway prefix inside the build
# directory, created on first use.
#   run-under-wine.sh WINE64 BUILD_DIR   (BUILD_DIR holds tst_win32.exe and the recorder)
set -euo pipefail
wine=$1
build=$(cd "$2" && pwd)
wineserver=$(dirname "$wine")/wineserver
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# The C locale's code page is Windows-1252, the one the shared cases describe.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
# Wine's own windows (the file dialog keeps a hidden one) need a display driver; the null driver
# needs no display.
# shellcheck source=tests/wine-prefix.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh"
tunerix_wine_prefix "$wineserver" "$build/wineprefix.log" \
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
windows_path() { echo "Z:${1//\//\\}"; }
status=0
"$wine" "$build/tst_win32.exe" "$(windows_path "$build/show_command_recorder.exe")" \
    "$(windows_path "$build/")" </dev/null || status=$?
"$wineserver" -k 2>/dev/null || true
exit $status
