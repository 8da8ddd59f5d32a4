#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/ (or $BUILD_DIR).
#   scripts/build.sh [--brief]
# --brief: one line per stage on standard output instead of the tools' own output, which goes to
# build/build.log (its end is shown on standard error when a stage fails).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the Wine prefix inside it must not depend on the working directory.
build=$(realpath -m "${BUILD_DIR:-$root/build}")
brief=0
[ "${1:-}" = "--brief" ] && brief=1

"$root/scripts/install-deps.sh"
configure=(cmake -S "$root" -B "$build" -G Ninja
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
    -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}")
if [ "$brief" -eq 0 ]; then
    "${configure[@]}"
    cmake --build "$build" -j "$(nproc)"
    exit 0
fi

mkdir -p "$build"
log="$build/build.log"
failed() {
    tail -n 30 "$log" >&2
    echo "build: $1 failed (the whole log: $log)" >&2
    exit 1
}
[ -f "$build/build.ninja" ] || echo "build     configuring $build (CMake)"
"${configure[@]}" >"$log" 2>&1 || failed "configuring"
start=$SECONDS
# Ninja's status lines ("[3/309] Building ...") become one line, redrawn in place on a terminal.
tty=0
[ -t 1 ] && tty=1
if ! cmake --build "$build" -j "$(nproc)" 2>&1 | tee -a "$log" | awk -v tty="$tty" -v cores="$(nproc)" '
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
        split(substr($0, 2, RLENGTH - 2), step, "/")
        if (step[1] == 0) next
        if (tty) printf "\rbuild     step %d of %d on %d cores", step[1], step[2], cores
        else if (!started) printf "build     %d steps on %d cores\n", step[2], cores
        started = 1
        fflush()
    }
    END {
        if (tty && started) printf "\n"
        if (!started) print "build     up to date"
    }'; then
    failed "building"
fi
[ "$(tail -n 1 "$log")" = "ninja: no work to do." ] || echo "build     done in $((SECONDS - start)) s"
