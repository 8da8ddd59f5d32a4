#!/usr/bin/env bash
# Resamples a signal through VDxResample.dll in a DirectShow graph under Wine and draws spectrograms of
# input and output. Does the whole set-up first: packages, build, the build tree's Wine prefix, and the
# registration of the filter and the framework's component with Wine's regsvr32, one line per stage.
#   scripts/resample.sh [--dir DIR] [options of the command, see --help]
# Writes DIR/output.wav, DIR/input.png and DIR/output.png (and DIR/input.wav for the default signal);
# DIR is build/resample unless given. Refuses, before anything is touched, an input that is one of them.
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
        --dir|--input)
            [ $# -ge 2 ] || { echo "resample: $1 needs a value" >&2; exit 1; }
            if [ "$1" = --dir ]; then dir=$2; else input=$2; args+=("$1" "$2"); fi
            shift 2 ;;
        -h|--help) help=1; shift ;;
        --output|--write-input) echo "resample: $1 is chosen by the script: use --dir" >&2; exit 1 ;;
        *) args+=("$1"); shift ;;
    esac
done

# The files of DIR that a run removes or writes: the input is none of them under any of its names
# (another spelling, a symbolic or a hard link), or it would be gone before it is read.
if [ -n "$input" ] && [ -e "$input" ]; then
    identity=$(stat -L -c %d:%i -- "$input")
    for name in output.wav output.wav.part input.png output.png; do
        if [ -e "$dir/$name" ] && [ "$(stat -L -c %d:%i -- "$dir/$name")" = "$identity" ]; then
            echo "resample: the input '$input' is the file '$dir/$name' that this run replaces:" \
                "choose another --dir" >&2
            exit 1
        fi
    done
fi

"$root/scripts/install-deps.sh" sox
"$root/scripts/build.sh" --brief
"$root/scripts/wine-prefix.sh"
source "$root/scripts/wine-env.sh"
source "$root/scripts/wine-server.sh"

if [ "$help" -eq 1 ]; then
    timeout 60 wine "$build/examples/resample/resample.exe" --help
    echo "  --dir DIR             where the script writes output.wav and the pictures (build/resample)"
    echo "  -h, --help            this text"
    exit 0
fi

echo "register  VDxResample.dll and vdxframework.dll with Wine's regsvr32"
for dll in components/vdxframework/vdxframework.dll transform_filter/VDxResample.dll; do
    windows_path="Z:$(echo "$build/$dll" | tr / '\\')"
    if ! timeout 120 wine regsvr32 /s "$windows_path" </dev/null >/dev/null 2>&1; then
        echo "resample: regsvr32 could not register $build/$dll" >&2
        exit 1
    fi
done

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# Nothing of an earlier run stays to be taken for the result of this one.
rm -f "$dir/output.wav" "$dir/input.png" "$dir/output.png"
own=(--output "$dir/output.wav")
if [ -z "$input" ]; then
    rm -f "$dir/input.wav"
    own+=(--write-input "$dir/input.wav")
    input="$dir/input.wav"
fi
# The script's own arguments come first, so that an option the user gives last without its value is
# the program's last word too, which it reports as such. Its status and one-line error pass through.
timeout --kill-after=10 "${WINE_TIMEOUT:-3600}" wine "$build/examples/resample/resample.exe" \
    "${own[@]}" "${args[@]}" </dev/null

input_rate=$(sox --i -r "$input")
output_rate=$(sox --i -r "$dir/output.wav")
sox -V1 "$input" -n spectrogram -t "Input: $input_rate Hz" -o "$dir/input.png"
sox -V1 "$dir/output.wav" -n spectrogram -t "Output: $output_rate Hz, through VDxResample" -o "$dir/output.png"
echo "pictures  $dir/input.png"
echo "          $dir/output.png (spectrograms: time across, frequency up)"
