#!/usr/bin/env bash
# Resamples a signal through VDxResample.dll in a DirectShow graph under Wine and draws spectrograms of
# input and output. Does the whole set-up first: packages, build, the build tree's Wine prefix, and the
# registration of the filter and the framework's component with Wine's regsvr32.
#   scripts/resample.sh [--dir DIR] [options of the command, see --help]
# Writes DIR/output.wav, DIR/input.png and DIR/output.png (and DIR/input.wav for the default signal);
# DIR is build/resample unless given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the Wine prefix inside it must not depend on the working directory.
build=$(realpath -m "${BUILD_DIR:-$root/build}")

dir="$build/resample"
args=()
input=""
help=0
while [ $# -gt 0 ]; do
    case "$1" in
        --dir) [ $# -ge 2 ] || { echo "resample: --dir needs a value" >&2; exit 1; }; dir=$2; shift 2 ;;
        --input)
            # Without a value the command itself reports it.
            [ $# -ge 2 ] || { args+=("$1"); shift; continue; }
            input=$2; args+=("$1" "$2"); shift 2 ;;
        -h|--help) help=1; shift ;;
        --output|--write-input) echo "resample: $1 is chosen by the script: use --dir" >&2; exit 1 ;;
        *) args+=("$1"); shift ;;
    esac
done

"$root/scripts/build.sh" >/dev/null
"$root/scripts/install-deps.sh" sox
"$root/scripts/wine-prefix.sh"
source "$root/scripts/wine-env.sh"
source "$root/scripts/wine-server.sh"

for dll in components/vdxframework/vdxframework.dll transform_filter/VDxResample.dll; do
    windows_path="Z:$(echo "$build/$dll" | tr / '\\')"
    if ! timeout 120 wine regsvr32 /s "$windows_path" </dev/null >/dev/null 2>&1; then
        echo "resample: regsvr32 could not register $build/$dll" >&2
        exit 1
    fi
done

if [ "$help" -eq 1 ]; then
    timeout 60 wine "$build/examples/resample/resample.exe" --help
    echo "  --dir DIR             where the script writes output.wav and the pictures (build/resample)"
    exit 0
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# Nothing of an earlier run stays to be taken for the result of this one.
rm -f "$dir/output.wav" "$dir/input.png" "$dir/output.png"
if [ -z "$input" ]; then
    rm -f "$dir/input.wav"
    args+=(--write-input "$dir/input.wav")
    input="$dir/input.wav"
fi
# The program's own status and its one-line error pass through unchanged.
timeout --kill-after=10 "${WINE_TIMEOUT:-3600}" wine "$build/examples/resample/resample.exe" \
    "${args[@]}" --output "$dir/output.wav" </dev/null

input_rate=$(sox --i -r "$input")
output_rate=$(sox --i -r "$dir/output.wav")
sox -V1 "$input" -n spectrogram -t "Input: $input_rate Hz" -o "$dir/input.png"
sox -V1 "$dir/output.wav" -n spectrogram -t "Output: $output_rate Hz, through VDxResample" -o "$dir/output.png"
echo "pictures  $dir/input.png"
echo "          $dir/output.png (spectrograms: time across, frequency up)"
