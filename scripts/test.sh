#!/usr/bin/env bash
# Builds everything, prepares a private headless Wine prefix and runs every test under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/build.sh"
"$root/scripts/wine-prefix.sh"

source "$root/scripts/wine-env.sh"
started_server=0
if wineserver -p 60 2>/dev/null; then
    started_server=1
fi
stop_server() { [ "$started_server" -eq 1 ] && wineserver -k 2>/dev/null || true; }
trap stop_server EXIT
# Start Wine's own services now, detached from the test runner's output: a service that
# inherits a test's output pipe keeps the runner waiting for it to close.
timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1 || true

ctest --test-dir "$build" --output-on-failure --no-tests=error -j "${TEST_JOBS:-4}" "$@"
