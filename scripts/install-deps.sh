#!/usr/bin/env bash
# Installs the Debian packages the build needs, and those named as arguments, only those that are missing.
# Says so in one line; apt-get's own output is shown only when it fails.
set -euo pipefail

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 wine libboost-dev googletest "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "packages  installing ${missing[*]} (apt-get)"
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    log=$(mktemp)
    if ! { $sudo_cmd apt-get update -qq &&
           DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
         } >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        rm -f "$log"
        echo "packages: apt-get could not install ${missing[*]}" >&2
        exit 1
    fi
    rm -f "$log"
fi
