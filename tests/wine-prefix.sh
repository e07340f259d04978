# shellcheck shell=bash
# Makes $WINEPREFIX on first use by running "$@" in it (a wine command that sets the prefix up);
# its output goes to LOG. Under load Wine's first boot can time out and leave a prefix in which
# kernel32.dll does not load: such a prefix is removed and made once more.
tunerix_wine_prefix() {
    local wineserver=$1 log=$2
    shift 2
    [ -f "$WINEPREFIX/.tunerix-ready" ] && return 0
    local attempt
    for attempt in 1 2; do
        rm -rf "$WINEPREFIX"
        if "$@" >"$log" 2>&1 && "$wineserver" -w; then
            touch "$WINEPREFIX/.tunerix-ready"
            return 0
        fi
        "$wineserver" -k 2>/dev/null || true
        echo "making the Wine prefix failed (attempt $attempt):" >&2
        cat "$log" >&2
    done
    return 1
}
