#!/usr/bin/env bash
# Runs scripts/resample.sh with a preroll far longer than the signal and passes when its summary counts
# every input sample the filter took: the signal's and the preroll asked of the source before and
# after it, of which it names the preroll, and gives the rate of all of them over the time it prints.
#   expect_throughput.sh DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=$1
rm -rf "$dir" && mkdir -p "$dir"
signal=4800   # 0.1 s at 48 kHz
"$root/scripts/resample.sh" --dir "$dir/run" --seconds 0.1 --interpolation 1 --decimation 20 --preroll 1000000 \
    >"$dir/stdout" 2>&1 || { cat "$dir/stdout"; echo "FAILED: the command failed"; exit 1; }
cat "$dir/stdout"
asked=$(sed -nE 's/^ +([0-9]+) input samples asked of the source.*/\1/p' "$dir/stdout")
read -r seconds rate all preroll < <(sed -nE \
    's/^time +([0-9.]+) s: ([0-9.]+) million input samples per second \(([0-9]+) samples, ([0-9]+) of them preroll\).*/\1 \2 \3 \4/p' \
    "$dir/stdout")
[ -n "$asked" ] && [ -n "${preroll:-}" ] || { echo "FAILED: the summary has not the lines read here"; exit 1; }
[ "$preroll" -eq $((2 * asked)) ] || { echo "FAILED: $preroll preroll samples, not twice the $asked asked"; exit 1; }
[ "$all" -eq $((signal + preroll)) ] || { echo "FAILED: $all samples, not the signal's $signal and $preroll preroll"; exit 1; }
# The rate times the time is the count, within what the printed digits round away (the time has 3;
# the preroll is long enough to keep the run well above 0.01 s).
awk -v s="$seconds" -v r="$rate" -v n="$all" 'BEGIN { exit !(s >= 0.01 && r * 1e6 * s > 0.8 * n && r * 1e6 * s < 1.25 * n) }' ||
    { echo "FAILED: $rate million samples per second over $seconds s are not $all samples"; exit 1; }
echo "PASSED"
