#!/usr/bin/env bash
# Seeds of the PNG reader: the seed pictures, and the PNG files gux writes back
# from a container of them.
# usage: archive_png.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
source "$(dirname "$0")/archive_pictures.sh"
cp "$work/rgb.png" "$work/grey.png" "$out/"
"$build/gux" encode --dovf "$work/s.dov" "$out/rgb.png"
"$build/gux" decode "$work/s.dov" "$work/rgba" >/dev/null
cp "$work/rgba/1.png" "$out/rgba.png"
