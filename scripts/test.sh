#!/usr/bin/env bash
# Builds everything, prepares a private headless Wine prefix and runs every test under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the Wine prefix inside it must not depend on the working directory.
build=$(realpath -m "${BUILD_DIR:-$root/build}")

"$root/scripts/build.sh"
# The resample command's test makes its pictures with sox.
"$root/scripts/install-deps.sh" sox
"$root/scripts/wine-prefix.sh"

source "$root/scripts/wine-env.sh"
source "$root/scripts/wine-server.sh"
# Start Wine's own services now, detached from the test runner's output: a service that
# inherits a test's output pipe keeps the runner waiting for it to close.
timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1 || true

ctest --test-dir "$build" --output-on-failure --no-tests=error -j "${TEST_JOBS:-4}" "$@"
