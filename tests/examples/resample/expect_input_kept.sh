#!/usr/bin/env bash
# Puts a copy of the WAV file SOURCE at DIR/run/NAME, gives it to scripts/resample.sh as its input,
# reached as HOW says, with DIR/run as the command's folder, and passes when the file is still there
# byte for byte and the command did as VERDICT says: "refused" (a status other than 0 and one line on
# standard error that says the input is a file the run replaces) or "read" (status 0).
#   expect_input_kept.sh DIR NAME HOW VERDICT SOURCE
# HOW: path (DIR/run/NAME itself), spelling (the same path spelt otherwise), symlink (a symbolic link
# to it), hardlink (a second name of the file).
set -uo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=$1 name=$2 how=$3 verdict=$4 source=$5
rm -rf "$dir" && mkdir -p "$dir/run"
file="$dir/run/$name"
cp "$source" "$file" && cp "$source" "$dir/copy"
case "$how" in
    path) input=$file ;;
    spelling) input="$dir/run/../run/./$name" ;;
    symlink) ln -s "$file" "$dir/link.wav" && input="$dir/link.wav" ;;
    hardlink) ln "$file" "$dir/second.wav" && input="$dir/second.wav" ;;
    *) echo "FAILED: no way '$how'"; exit 1 ;;
esac
"$root/scripts/resample.sh" --dir "$dir/run" --input "$input" >"$dir/stdout" 2>"$dir/stderr"
status=$?
echo "status $status; standard error:"
cat "$dir/stderr"
cmp "$dir/copy" "$file" || { echo "FAILED: $file is not the file it was"; exit 1; }
if [ "$verdict" = refused ]; then
    [ "$status" -ne 0 ] || { echo "FAILED: the command succeeded"; exit 1; }
    [ "$(wc -l <"$dir/stderr")" -eq 1 ] || { echo "FAILED: not one line on standard error"; exit 1; }
    grep -qF "is the file '$file' that this run replaces" "$dir/stderr" || { echo "FAILED: the line does not say why"; exit 1; }
else
    [ "$status" -eq 0 ] || { echo "FAILED: the command failed"; exit 1; }
fi
echo "PASSED"
