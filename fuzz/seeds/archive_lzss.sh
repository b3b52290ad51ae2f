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
