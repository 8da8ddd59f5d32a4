#!/usr/bin/env bash
# Reads the options that scripts/resample.sh --help lists and passes when the command takes all of
# them at once, each with a value of the kind its line names (FILE: the WAV file given, DIR: a folder),
# and writes its output.
#   expect_help_accepted.sh DIR FILE
set -uo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=$1 file=$2
rm -rf "$dir" && mkdir -p "$dir"
"$root/scripts/resample.sh" --help >"$dir/help" 2>&1 || { cat "$dir/help"; echo "FAILED: --help failed"; exit 1; }
args=()
while read -r option value _; do
    case "$option" in
        -h,) continue ;;   # the help itself
        --*) ;;
        *) continue ;;
    esac
    case "$value" in
        FILE) args+=("$option" "$file") ;;
        DIR) args+=("$option" "$dir/run") ;;
        S) args+=("$option" 0.1) ;;
        M) args+=("$option" 160) ;;
        L) args+=("$option" 147) ;;
        DB) args+=("$option" 90) ;;
        F) args+=("$option" 0.8) ;;
        T) args+=("$option" double) ;;
        N) args+=("$option" 100) ;;
        PERCENT) args+=("$option" 100) ;;
        *) echo "FAILED: no value known for '$option $value'"; exit 1 ;;
    esac
done < <(grep -E '^  -' "$dir/help")
echo "listed and given: ${args[*]}"
[ ${#args[@]} -gt 0 ] || { echo "FAILED: --help lists no option"; exit 1; }
"$root/scripts/resample.sh" "${args[@]}" >"$dir/stdout" 2>"$dir/stderr"
status=$?
cat "$dir/stderr"
[ "$status" -eq 0 ] || { echo "FAILED: the command refused what --help lists (status $status)"; exit 1; }
[ -s "$dir/run/output.wav" ] || { echo "FAILED: no output file"; exit 1; }
echo "PASSED"
