#!/usr/bin/env bash
# Seeds of the container reader and decoder: GUXF colour, GUXF 8-bit and DOVF
# containers made by the gux tool from the seed pictures.
# usage: archive_container.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
source "$(dirname "$0")/archive_pictures.sh"
"$build/gux" encode "$out/colour.gux" "$work/rgb.png" "$work/rgb.png@1,1+key"
"$build/gux" encode --bits 8 "$out/mask.msk" "$work/grey.png" "$work/grey.png@2,0"
"$build/gux" encode --dovf "$out/sprite.dov" "$work/rgb.png"
