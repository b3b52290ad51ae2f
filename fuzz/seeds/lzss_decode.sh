#!/usr/bin/env bash
# Seeds of the LZSS decoder: the packed image data of containers made by the
# gux tool from generated pictures, prefixed with the room to decode into.
# usage: lzss_decode.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
printf '\x00\x01\x01A\x00\x1f\x01\x2f\x02\x3f\x00\x00' > "$out/run"
printf '\x02\x00\xffabcdefgh\x00\x00\x00' > "$out/literals"
printf '\x00\x01\x00\x06\x43\x00\x00' > "$out/zeros"
