#!/usr/bin/env bash
# Seeds of the ".fil" reader: width, height and packed size, then an LZSS
# stream of the bitmap rows (taken from a container the gux tool made of the
# grey seed picture, whose 12 index bytes serve as 4 rows of 3 bytes).
# usage: archive_fil.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
source "$(dirname "$0")/archive_pictures.sh"
"$build/gux" encode --bits 8 "$work/m.msk" "$work/grey.png"
stream_size=$(( $(stat -c %s "$work/m.msk") - 32 - 1024 ))
{ printf '\x18\x00\x00\x00\x04\x00\x00\x00'; printf "\\x$(printf %02x $((stream_size & 255)))\\x$(printf %02x $((stream_size >> 8)))\\x00\\x00"; tail -c +1057 "$work/m.msk"; } > "$out/grey.fil"
printf '\x08\x00\x00\x00\x01\x00\x00\x00\x04\x00\x00\x00\x01\x81\x00\x00' > "$out/one.fil"
