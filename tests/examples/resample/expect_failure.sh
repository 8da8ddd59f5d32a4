#!/usr/bin/env bash
# Runs scripts/resample.sh with the given arguments in an empty directory and passes when the command
# fails with a status other than 0, prints exactly one line on standard error, that line contains the
# expected text, and no output file was left behind.
#   expect_failure.sh DIR EXPECTED-TEXT ARGS...
set -uo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=$1 expected=$2
shift 2
rm -rf "$dir" && mkdir -p "$dir"
"$root/scripts/resample.sh" --dir "$dir" "$@" >"$dir/stdout" 2>"$dir/stderr"
status=$?
lines=$(wc -l <"$dir/stderr")
echo "status $status; standard error:"
cat "$dir/stderr"
[ "$status" -ne 0 ] || { echo "FAILED: the command succeeded"; exit 1; }
[ "$lines" -eq 1 ] || { echo "FAILED: $lines lines on standard error, not one"; exit 1; }
grep -qF -- "$expected" "$dir/stderr" || { echo "FAILED: no '$expected'"; exit 1; }
! ls "$dir"/output.wav* >/dev/null 2>&1 || { echo "FAILED: an output file was left"; exit 1; }
echo "PASSED"
