#!/usr/bin/env bash
# The Windows build (scripts/windows-build.sh) under Wine, each part in a throwaway prefix of its
# own inside the Windows build directory:
#   check-windows-build.sh WINE64 WINDOWS_BUILD_DIR SOURCE_DIR LINUX_TUNERIX PART
# PART: tests   the core's test programs;
#       cli     tunerix.exe converts every sample into every kind, byte for byte as the Linux
#               tunerix does, and fails with the Windows texts;
#       window  Tunerix_Convert.exe on a virtual X display, driven by keys (tests/win32's
#               window_driver.exe, in DRIVER_DIR, the sixth argument);
#       installer  the setup program, silently per user and per machine: its files, shortcut and
#               uninstall key, the installed programs at work, an install over it, the uninstall.
# TUNERIX_WINDOW_SHOT=FILE.png also takes a picture of the window for the README.
set -euo pipefail
wine=$1
build=$(realpath "$2")
source_dir=$(realpath "$3")
linux_tunerix=$4
part=$5
# shellcheck source=../scripts/setup.sh
source "$source_dir/scripts/setup.sh"
deps=$(tunerix_windows_deps_dir)

if { [ "$part" = window ] || [ "$part" = installer ]; } && [ -z "${TUNERIX_INSIDE_XVFB:-}" ]; then
    export TUNERIX_INSIDE_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
wineserver=$(dirname "$wine")/wineserver
export WINEPREFIX="$build/wineprefix-$part" WINEDEBUG=-all LC_ALL=C.UTF-8
windows_path() { echo "Z:${1//\//\\}"; }
WINEPATH=""
for d in $(tunerix_windows_dll_dirs "$deps"); do WINEPATH+="$(windows_path "$d");"; done
export WINEPATH
export QT_PLUGIN_PATH
QT_PLUGIN_PATH=$(windows_path "$deps/qt/plugins")
# shellcheck source=tests/wine-prefix.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh"
if [ "$part" = window ] || [ "$part" = installer ]; then
    tunerix_wine_prefix "$wineserver" "$build/wineprefix-$part.log" "$wine" wineboot -i
else
    # Nothing to show: the null display driver needs no display.
    tunerix_wine_prefix "$wineserver" "$build/wineprefix-$part.log" \
        "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
fi
[ "$part" = window ] || [ "$part" = installer ] || unset DISPLAY WAYLAND_DISPLAY
scratch=$(mktemp -d)
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
# An HTTP server of 127.0.0.1 for the files of a folder: its pid in $server, "127.0.0.1:PORT" in
# $at.
serve() {
    python3 -c 'import http.server, socketserver, sys, os
os.chdir(sys.argv[1])
server = socketserver.TCPServer(("127.0.0.1", 0), http.server.SimpleHTTPRequestHandler)
open(sys.argv[2], "w").write(str(server.server_address[1]))
server.serve_forever()' "$1" "$scratch/port" 2>/dev/null &
    server=$!
    for _ in $(seq 50); do [ -s "$scratch/port" ] && break; sleep 0.1; done
    at="127.0.0.1:$(cat "$scratch/port")"
}
# The programs from the portable zip, unpacked as a user would: they find everything beside them.
unpacked() {
    local zip
    zip=$(ls "$build"/tunerix-converter-*-win64.zip)
    unzip -q "$zip" -d "$scratch/zip"
    unset WINEPATH QT_PLUGIN_PATH
    ls -d "$scratch"/zip/tunerix-converter-*-win64
}

case $part in
tests)
    for test in tst_stations tst_textcodec tst_profilefile tst_radiotxt tst_favorites tst_pls \
        tst_foobar tst_m3u tst_xspf tst_json tst_mpcpl tst_asx tst_rhythmdb tst_wpl \
        tst_radiotray tst_radiotray_ng tst_winamp_bm tst_opml tst_dpl tst_audpl tst_csv \
        tst_everyformat tst_conversion tst_check; do
        # QTest's own file: Qt for Windows hands a console-less stdout to the debugger output.
        if "$wine" "$build/tests/$test.exe" -o "$(windows_path "$scratch/$test.log"),txt" \
            </dev/null >"$scratch/$test.out" 2>&1; then
            tr -d '\r' <"$scratch/$test.log" | grep "^Totals" | sed "s/^/$test: /"
            tr -d '\r' <"$scratch/$test.log" | grep -A1 "^SKIP" || true
        else
            cat "$scratch/$test.out" "$scratch/$test.log" 2>/dev/null
            fail "$test"
        fi
    done
    ;;
cli)
    programs=$(unpacked)
    # The zip's README is for whoever unpacked it: Windows' line ends, its own examples.
    readme=$programs/README.txt
    if [ ! -f "$readme" ] || grep -qv $'\r$' "$readme" || grep -q "samples/" "$readme" ||
        ! grep -q "tunerix.exe --to" "$readme" || [ -e "$programs/README.md" ]; then
        fail "the zip's README.txt is not the Windows users' one, in CR LF"
    else
        echo "README.txt: $(wc -l <"$readme") lines in CR LF"
    fi
    # Where the two builds differ by design: the paths in their messages (Z:\ and backslashes
    # there); every byte written is the same.
    for sample in "$source_dir"/samples/*; do
        for kind in kavelo mpc-be pls m3u xspf json mpcpl asx; do
            out=$(basename "$sample")-$kind
            mkdir -p "$scratch/linux/$out" "$scratch/windows/$out"
            target=(--output-dir)
            [ "$kind" = json ] && target=(--output)
            linux_target=$scratch/linux/$out windows_target=$scratch/windows/$out
            if [ "$kind" = json ]; then
                linux_target+=/radio.json windows_target+=/radio.json
            fi
            "$linux_tunerix" --to "$kind" "${target[@]}" "$linux_target" "$sample" \
                >/dev/null 2>&1 || fail "the Linux tunerix failed on $out"
            "$wine" "$programs/tunerix.exe" --to "$kind" "${target[@]}" \
                "$(windows_path "$windows_target")" "$(windows_path "$sample")" \
                >"$scratch/windows.log" 2>&1 </dev/null || {
                cat "$scratch/windows.log"
                fail "tunerix.exe failed on $out"
            }
            if diff -r "$scratch/linux/$out" "$scratch/windows/$out" >/dev/null; then
                echo "same bytes: $out ($(ls "$scratch/windows/$out"))"
            else
                fail "tunerix.exe wrote other bytes than tunerix for $out"
            fi
        done
    done
    # The failures a user meets, with the texts the window shows.
    expect() { # expect TEXT ARGUMENTS...
        local text=$1
        shift
        "$wine" "$programs/tunerix.exe" "$@" >"$scratch/out.log" 2>&1 </dev/null && fail "no failure: $*"
        tr -d '\r' <"$scratch/out.log" >"$scratch/said"
        if grep -qF -- "$text" "$scratch/said"; then
            echo "said: $(cat "$scratch/said")"
        else
            fail "expected \"$text\", got: $(cat "$scratch/said")"
        fi
    }
    sample=$(windows_path "$source_dir/samples/radio.txt")
    expect "gone.txt: no such file" --to pls "$(windows_path "$scratch/gone.txt")"
    # A missing --output-dir is made; one that cannot be (below a file) fails as the writer says.
    "$wine" "$programs/tunerix.exe" --to pls --output-dir "$(windows_path "$scratch/made/here")" \
        "$sample" </dev/null >/dev/null 2>&1 && [ -f "$scratch/made/here/radio.pls" ] ||
        fail "a missing --output-dir was not made"
    echo "[playlist]" >"$scratch/afile"
    expect "radio.pls: Ungültiger Dateiname." --to pls --output-dir \
        "$(windows_path "$scratch/afile/missing")" "$sample"
    mkdir "$scratch/readonly"
    echo "[playlist]" >"$scratch/readonly/radio.pls"
    chmod a-w "$scratch/readonly/radio.pls" # Wine's read-only attribute
    expect "radio.pls: Dateizugriff verweigert." --to pls --output-dir \
        "$(windows_path "$scratch/readonly")" "$sample"
    [ "$(cat "$scratch/readonly/radio.pls")" = "[playlist]" ] || fail "the read-only target changed"
    # The check from the zip, against a server on 127.0.0.1: the report is the Linux build's, and
    # https reaches the Schannel backend beside the program.
    mkdir "$scratch/www"
    printf '[playlist]\nFile1=stream.mp3\nNumberOfEntries=1\n' >"$scratch/www/list.pls"
    serve "$scratch/www"
    printf '#EXTM3U\nhttp://%s/list.pls\nhttp://%s/missing\nmms://%s/x\n' "$at" "$at" "$at" \
        >"$scratch/check.m3u"
    "$linux_tunerix" --check "$scratch/check.m3u" >"$scratch/check-linux.txt" 2>/dev/null ||
        fail "the Linux tunerix --check failed"
    "$wine" "$programs/tunerix.exe" --check "$(windows_path "$scratch/check.m3u")" </dev/null \
        2>"$scratch/check.log" | tr -d '\r' >"$scratch/check-windows.txt" || true
    if [ -s "$scratch/check-linux.txt" ] && cmp -s "$scratch/check-linux.txt" "$scratch/check-windows.txt"; then
        echo "tunerix.exe --check: $(cut -f2 "$scratch/check-windows.txt" | tr '\n' ' ')as tunerix"
    else
        cat "$scratch/check.log"
        fail "tunerix.exe --check reported otherwise than tunerix: $(cat "$scratch/check-windows.txt")"
    fi
    printf '#EXTM3U\nhttps://%s/list.pls\n' "$at" >"$scratch/tls.m3u"
    "$wine" "$programs/tunerix.exe" --check "$(windows_path "$scratch/tls.m3u")" </dev/null \
        2>/dev/null | tr -d '\r' >"$scratch/tls.txt" || true
    if grep -qP '^1\tdead\tTLS: ' "$scratch/tls.txt"; then
        echo "tunerix.exe --check over https: $(cut -f2,3 "$scratch/tls.txt")"
    else
        fail "tunerix.exe --check over https to a plain server: $(cat "$scratch/tls.txt")"
    fi
    kill "$server"
    ;;
window)
    driver=$6
    # Its program directory is the unpacked zip's, where the targets go.
    programs=$(unpacked)
    # A list with a repeated station, and one for the check: a stream and a missing one on a
    # server of 127.0.0.1.
    cat "$source_dir/samples/radio.txt" >"$scratch/radio.txt"
    head -n 1 "$source_dir/samples/radio.txt" >>"$scratch/radio.txt"
    mkdir "$scratch/www"
    python3 -c 'import sys; sys.stdout.buffer.write((b"\xff\xfb\x90\x64" + bytes(413)) * 8)' \
        >"$scratch/www/live.mp3"
    serve "$scratch/www"
    printf 'Live;http://%s/live.mp3\r\nGone;http://%s/gone.mp3\r\n' "$at" "$at" >"$scratch/checked.txt"
    "$wine" "$programs/Tunerix_Convert.exe" </dev/null >"$scratch/window.log" 2>&1 &
    pid=$!
    if [ -n "${TUNERIX_WINDOW_SHOT:-}" ]; then
        # The window's client area as it first shows (xdotool, xwd and ImageMagick).
        window=$(xdotool search --sync --onlyvisible --name "Tunerix Converter" | head -n 1)
        sleep 3
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xwd -root -silent | convert xwd:- -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage \
            "$TUNERIX_WINDOW_SHOT"
    fi
    "$wine" "$driver/window_driver.exe" "$(windows_path "$scratch/radio.txt")" \
        "$(windows_path "$scratch/checked.txt")" "$(windows_path "$programs/favorites.cfg")" \
        </dev/null | tr -d '\r' | tee "$scratch/driver.log" || true
    grep -q "^closed" "$scratch/driver.log" || { sleep 2; kill "$pid" 2>/dev/null || true; }
    program_status=0
    wait "$pid" || program_status=$?
    grep -qx "client 624x210" "$scratch/driver.log" || fail "the client area is not 624x210"
    grep -qx "closed" "$scratch/driver.log" || fail "Alt+C did not close the window"
    [ "$program_status" = 0 ] || fail "Tunerix_Convert.exe ended with status $program_status"
    # What the window wrote each time (updating the file it wrote before) is what the command
    # line of this build writes from the same list with the same choice.
    mkdir "$scratch/linux"
    step=0
    for run in "radio.txt" "radio.txt --unique" "checked.txt --drop-dead"; do
        step=$((step + 1))
        read -r list option <<<"$run"
        "$linux_tunerix" --from radio-txt --to kavelo --output-dir "$scratch/linux" \
            ${option:+"$option"} "$scratch/$list" >/dev/null 2>&1 || true
        if cmp -s "$scratch/linux/favorites.cfg" "$programs/favorites.cfg.$step"; then
            echo "favorites.cfg beside the program from $run, byte for byte as tunerix writes it"
        else
            fail "no favorites.cfg from $run beside the program, or other bytes than tunerix writes"
        fi
    done
    kill "$server"
    kept=$(iconv -f UTF-16LE -t UTF-8 "$programs/favorites.cfg.3" 2>/dev/null | grep '^Title=') || true
    [ "$(echo "$kept" | tr -d '\r')" = "Title=Live" ] ||
        fail "the check did not leave out the station that no longer plays: $kept"
    ;;
installer)
    driver=$6
    setup=$(ls "$build"/tunerix-converter-*-setup.exe)
    unset WINEPATH QT_PLUGIN_PATH # the installed programs find everything beside them
    key='Software\Microsoft\Windows\CurrentVersion\Uninstall\TunerixConverter'
    user=$("$wine" cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')
    drive_c="$WINEPREFIX/drive_c"
    mkdir "$scratch/lists"
    cp "$source_dir/samples/radio.txt" "$scratch/lists/radio.txt"
    # The setup program and tunerix.exe carry a version block, as the window does.
    python3 -c 'import sys
for path, text in zip(sys.argv[1::2], sys.argv[2::2]):
    data = open(path, "rb").read()
    for s in ("ProductName", "ProductVersion", "FileDescription", text):
        if s.encode("utf-16-le") not in data:
            sys.exit(path + ": no " + s + " in its version block")' \
        "$setup" "Tunerix Converter Setup" "$build/cli/tunerix.exe" "Tunerix Converter command line" ||
        fail "a version block is missing"
    for mode in CURRENTUSER ALLUSERS; do
        if [ $mode = CURRENTUSER ]; then
            root=HKCU folder="$drive_c/users/$user/AppData/Local/Programs/Tunerix Converter"
            menu="$drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
        else
            root=HKLM folder="$drive_c/Program Files/Tunerix Converter"
            menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
        fi
        # Twice: the second over the first, as an update is.
        for _ in 1 2; do
            "$wine" "$(windows_path "$setup")" /S "/$mode" >/dev/null 2>&1 || fail "setup /S /$mode failed"
            "$wineserver" -w
        done
        for f in Tunerix_Convert.exe tunerix.exe Uninstall.exe Qt6Core.dll platforms/qwindows.dll \
            README.txt licences/tunerix-converter.txt; do
            [ -f "$folder/$f" ] || fail "/$mode: no $f in $folder"
        done
        [ -f "$menu/Tunerix Converter.lnk" ] || fail "/$mode: no Start-menu shortcut in $menu"
        [ ! -e "$drive_c/users/Public/Desktop/Tunerix Converter.lnk" ] &&
            [ ! -e "$drive_c/users/$user/Desktop/Tunerix Converter.lnk" ] ||
            fail "/$mode: a desktop shortcut nobody asked for"
        values=$("$wine" reg query "$root\\$key" 2>/dev/null | tr -d '\r')
        for value in "DisplayName    REG_SZ    Tunerix Converter" "DisplayVersion    REG_SZ    " \
            "Publisher    REG_SZ    Tunerix Developers" DisplayIcon InstallLocation \
            "UninstallString    REG_SZ    \"" "QuietUninstallString    REG_SZ    \"" \
            EstimatedSize "NoModify    REG_DWORD    0x1" "NoRepair    REG_DWORD    0x1"; do
            grep -qF "$value" <<<"$values" || fail "/$mode: the uninstall key lacks $value: $values"
        done
        entries=$("$wine" reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" 2>/dev/null |
            tr -d '\r' | grep -c 'TunerixConverter$' || true)
        [ "$entries" = 1 ] || fail "/$mode: $entries entries under Apps after two installs"
        # The installed command line, from its full path, writes what the Linux one writes.
        rm -rf "$scratch/out" "$scratch/linux"
        mkdir "$scratch/out" "$scratch/linux"
        "$wine" cmd /c "$(windows_path "$folder/tunerix.exe")" --to pls --output-dir \
            "$(windows_path "$scratch/out")" "$(windows_path "$source_dir/samples/radio.txt")" \
            </dev/null >/dev/null 2>&1 || fail "/$mode: the installed tunerix.exe failed"
        "$linux_tunerix" --to pls --output-dir "$scratch/linux" "$source_dir/samples/radio.txt" \
            >/dev/null 2>&1
        cmp -s "$scratch/out/radio.pls" "$scratch/linux/radio.pls" ||
            fail "/$mode: the installed tunerix.exe wrote other bytes than tunerix"
        if [ $mode = CURRENTUSER ]; then
            # The installed window, though its folder may be written, writes beside the source.
            "$wine" "$(windows_path "$folder/Tunerix_Convert.exe")" </dev/null >/dev/null 2>&1 &
            pid=$!
            "$wine" "$driver/window_driver.exe" "$(windows_path "$scratch/lists/radio.txt")" \
                </dev/null | tr -d '\r' >"$scratch/driver.log" || true
            grep -qx "closed" "$scratch/driver.log" || { cat "$scratch/driver.log"; kill "$pid" || true; }
            wait "$pid" || fail "the installed window ended with $?"
            [ -f "$scratch/lists/favorites.cfg" ] || fail "the installed window wrote nothing beside the source"
            [ ! -e "$folder/favorites.cfg" ] || fail "the installed window wrote into its own folder"
        fi
        # Uninstalled silently, as Apps does: nothing of it stays, the user's list does.
        quiet=$(grep -F QuietUninstallString <<<"$values" | sed 's/.*REG_SZ    //')
        uninstaller=$(sed 's/^"\([^"]*\)".*/\1/' <<<"$quiet")
        read -ra arguments <<<"${quiet#\"$uninstaller\"}"
        "$wine" "$uninstaller" "${arguments[@]}" >/dev/null 2>&1 || fail "/$mode: the uninstaller failed"
        "$wineserver" -w
        [ ! -e "$folder" ] || fail "/$mode: left behind: $(find "$folder" | head -5)"
        [ ! -e "$menu/Tunerix Converter.lnk" ] || fail "/$mode: the shortcut stayed"
        "$wine" reg query "$root\\$key" >/dev/null 2>&1 && fail "/$mode: the uninstall key stayed"
        echo "setup /S /$mode: files, shortcut, one uninstall key, tunerix.exe, uninstalled clean"
    done
    [ -f "$scratch/lists/favorites.cfg" ] || fail "the uninstaller took the user's list"
    # /D=folder, which must come last.
    "$wine" "$(windows_path "$setup")" /S /CURRENTUSER "/D=C:\Stations\Tunerix" >/dev/null 2>&1
    "$wineserver" -w
    [ -f "$drive_c/Stations/Tunerix/Tunerix_Convert.exe" ] || fail "/D= did not choose the folder"
    ;;
*)
    echo "unknown part: $part" >&2
    exit 2
    ;;
esac
exit $status
