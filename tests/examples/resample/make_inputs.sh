#!/usr/bin/env bash
# Writes the WAV files the command's tests give it into DIR: a good 16-bit mono file (pcm16.wav), files
# whose format chunks hold an impossible field, and one whose header announces twice the samples it
# holds (short.wav) beside the same samples with a true header (whole.wav).
#   make_inputs.sh DIR
set -euo pipefail
dir=$1
rm -rf "$dir" && mkdir -p "$dir"

# le VALUE BYTES: VALUE as BYTES bytes, least significant first.
le() {
    local i
    for ((i = 0; i < $2; i++)); do
        printf "\\$(printf %03o $((($1 >> (8 * i)) & 255)))"
    done
}

# write_wav PATH CHANNELS RATE BLOCK_ALIGN BITS ANNOUNCED_BYTES SAMPLES: a 44-byte PCM header with these
# fields (byte rate = rate x block align), then the bytes of the file SAMPLES.
write_wav() {
    {
        printf 'RIFF'; le $((36 + $6)) 4; printf 'WAVEfmt '; le 16 4
        le 1 2; le "$2" 2; le "$3" 4; le $(($3 * $4)) 4; le "$4" 2; le "$5" 2
        printf 'data'; le "$6" 4
        cat "$7"
    } >"$1"
}

# 0.2 s of a chirp at nearly full scale, undithered, so that the file is the same on every run.
sox -D -n -r 48000 -b 16 -c 1 -e signed-integer -t raw "$dir/chirp.raw" synth 0.2 sine 100-20000 vol 0.99
bytes=$(stat -c %s "$dir/chirp.raw")
head -c $((bytes / 2)) "$dir/chirp.raw" >"$dir/half.raw"

write_wav "$dir/pcm16.wav" 1 48000 2 16 "$bytes" "$dir/chirp.raw"
write_wav "$dir/rate0.wav" 1 0 2 16 "$bytes" "$dir/chirp.raw"
write_wav "$dir/channels0.wav" 0 48000 2 16 "$bytes" "$dir/chirp.raw"
write_wav "$dir/blockalign.wav" 1 48000 4 16 "$bytes" "$dir/chirp.raw"
write_wav "$dir/bits0.wav" 1 48000 2 0 "$bytes" "$dir/chirp.raw"
write_wav "$dir/short.wav" 1 48000 2 16 "$bytes" "$dir/half.raw"
write_wav "$dir/whole.wav" 1 48000 2 16 $((bytes / 2)) "$dir/half.raw"
