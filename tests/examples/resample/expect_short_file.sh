#!/usr/bin/env bash
# Runs scripts/resample.sh on SHORT, a WAV file whose header announces more samples than it holds, and
# on WHOLE, the same samples with a true header, and passes when both succeed, the run on WHOLE writes
# nothing on standard error, the run on SHORT warns there in one line that the file ends early, and both
# wrote the same output file.
#   expect_short_file.sh DIR SHORT WHOLE
set -uo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=$1 short=$2 whole=$3
rm -rf "$dir" && mkdir -p "$dir"
for run in short whole; do
    "$root/scripts/resample.sh" --dir "$dir/$run" --input "${!run}" >"$dir/$run.stdout" 2>"$dir/$run.stderr"
    status=$?
    echo "$run: status $status; standard error:"
    cat "$dir/$run.stderr"
    [ "$status" -eq 0 ] || { echo "FAILED: the run on $run failed"; exit 1; }
done
[ ! -s "$dir/whole.stderr" ] || { echo "FAILED: the run on the whole file wrote to standard error"; exit 1; }
[ "$(wc -l <"$dir/short.stderr")" -eq 1 ] || { echo "FAILED: not one line on standard error"; exit 1; }
grep -qF "warning: '$short' ends early" "$dir/short.stderr" || { echo "FAILED: no warning that the file ends early"; exit 1; }
cmp "$dir/short/output.wav" "$dir/whole/output.wav" || { echo "FAILED: the outputs differ"; exit 1; }
echo "PASSED"
