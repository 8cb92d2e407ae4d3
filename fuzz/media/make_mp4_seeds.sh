#!/usr/bin/env bash
# Writes the seed files of the MP4 header fuzz target: tiny videos made by
# ffmpeg from its own test sources, in the forms recorders write (moov after or
# before mdat, fragmented, turned a quarter, QuickTime, audio only). Run it
# again to renew them; nothing is downloaded.
set -euo pipefail
OUT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/corpus/mp4"
mkdir -p "$OUT"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
SRC=(-f lavfi -i testsrc=duration=0.3:size=64x48:rate=10)
TONE=(-f lavfi -i sine=frequency=440:duration=0.3)
ff "${SRC[@]}" -c:v mpeg4 -q:v 20 -map_metadata -1 -fflags +bitexact "$OUT/plain.mp4"
ff "${SRC[@]}" -c:v mpeg4 -q:v 20 -movflags +faststart -fflags +bitexact "$OUT/faststart.mp4"
ff "${SRC[@]}" -c:v mpeg4 -q:v 20 -movflags frag_keyframe+empty_moov -fflags +bitexact "$OUT/fragmented.mp4"
# The turn is written on a copy: ffmpeg takes it from the metadata only when remuxing.
ff -i "$OUT/plain.mp4" -c copy -metadata:s:v:0 rotate=90 -fflags +bitexact "$OUT/quarter-turn.mp4"
ff "${SRC[@]}" -c:v mpeg4 -q:v 20 -fflags +bitexact "$OUT/quicktime.mov"
ff "${TONE[@]}" -c:a aac -b:a 16k -fflags +bitexact "$OUT/audio-only.m4a"
ff "${SRC[@]}" "${TONE[@]}" -c:v mpeg4 -q:v 20 -c:a aac -b:a 16k -shortest -fflags +bitexact "$OUT/with-audio.mp4"
ls -l "$OUT"
