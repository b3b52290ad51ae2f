#!/usr/bin/env bash
# Seeds of the LZSS decoder: hand-made streams (a run, eight literals, zeros
# from the fresh ring) and the packed planes of a container made by the gux
# tool; each prefixed with the room to decode into (two bytes, times 4).
# usage: archive_lzss.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
source "$(dirname "$0")/archive_pictures.sh"
printf '\x0d\x00\x01A\x00\x1f\x01\x2f\x02\x3f\x00\x00' > "$out/run"
printf '\x02\x00\xffabcdefgh\x00\x00\x00' > "$out/literals"
printf '\x02\x00\x00\x06\x43\x00\x00' > "$out/zeros"
"$build/gux" encode "$work/c.gux" "$work/rgb.png"
# One image: an 8-byte header and a 24-byte entry, then the stream (36 planar bytes).
{ printf '\x09\x00'; tail -c +33 "$work/c.gux"; } > "$out/image"
# A stream that runs past the ring's first 4096 bytes, where the wide paths
# take over: 512 groups of literals, then 64 groups mixing runs of the last
# byte, copies from far back, from just behind (17 to 48 bytes) and from 2 to
# 16 bytes back, and literals; then the end reference. Room for 16384 bytes.
stream='\x00\x10' written=0
for ((g = 0; g < 512; g++)); do
  stream+='\xff'
  for ((i = 0; i < 8; i++)); do
    printf -v byte '\\x%02x' $(((g * 8 + i) * 37 % 256))
    stream+=$byte
  done
  written=$((written + 8))
done
for ((g = 0; g < 64; g++)); do
  flags=0 items=''
  for ((i = 0; i < 8; i++)); do
    case $(((g * 3 + i) % 5)) in
    0) distance=1 length=17 ;;
    1) distance=$((17 + (g * 131 + i * 17) % 4000)) length=$((2 + (g + i) % 16)) ;;
    2) distance=$((2 + (g + i) % 15)) length=17 ;;
    3) distance=$((17 + (g + i) % 32)) length=$((2 + (g * 7 + i) % 16)) ;;
    4) distance=0 ;;
    esac
    if ((distance == 0)); then
      flags=$((flags | 1 << i))
      printf -v byte '\\x%02x' $(((g * 11 + i * 29) % 256))
      items+=$byte
      written=$((written + 1))
      continue
    fi
    position=$(((written + 1 - distance + 8192) % 4096))
    ((position == 0)) && position=4095
    printf -v byte '\\x%02x\\x%02x' $((position >> 4)) $(((position & 15) << 4 | (length - 2)))
    items+=$byte
    written=$((written + length))
  done
  printf -v byte '\\x%02x' $flags
  stream+=$byte$items
done
stream+='\x00\x00\x00'
printf "$stream" > "$out/wide"
