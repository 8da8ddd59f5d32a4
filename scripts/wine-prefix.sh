#!/usr/bin/env bash
# Creates the build tree's own headless Wine prefix once: null graphics driver, no crash dialog.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
source "$root/scripts/wine-env.sh"

[ -f "$WINEPREFIX/.prepared" ] && exit 0
mkdir -p "$WINEPREFIX"
timeout 300 wineboot --init >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
timeout 120 wineserver -w || true
touch "$WINEPREFIX/.prepared"
