#!/usr/bin/env bash
# Creates the build tree's own headless Wine prefix once: null graphics driver, no crash dialog.
# Each setting is read back: a Wine call that crashes may still end with status 0.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the Wine prefix inside it must not depend on the working directory.
build=$(realpath -m "${BUILD_DIR:-$root/build}")
source "$root/scripts/wine-env.sh"

[ -f "$WINEPREFIX/.prepared" ] && exit 0
echo "wine      making the prefix $WINEPREFIX (about 10 s)"
mkdir -p "$WINEPREFIX"
timeout 300 wineboot --init >/dev/null 2>&1
# set_value KEY NAME TYPE DATA SHOWN: writes the value, then finds SHOWN in what reg query prints of it.
set_value() {
    timeout 60 wine reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1 || true
    if ! timeout 60 wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | grep -qE "$2 +$3 +$5\$"; then
        echo "wine-prefix: could not set $1\\$2 to $4" >&2
        exit 1
    fi
}
set_value 'HKCU\Software\Wine\Drivers' Graphics REG_SZ null null
set_value 'HKCU\Software\Wine\WineDbg' ShowCrashDialog REG_DWORD 0 0x0
timeout 120 wineserver -w || true
[ -f "$WINEPREFIX/system.reg" ] || { echo "wine-prefix: wineboot made no prefix in $WINEPREFIX" >&2; exit 1; }
touch "$WINEPREFIX/.prepared"
