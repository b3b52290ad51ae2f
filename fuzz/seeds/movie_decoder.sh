#!/usr/bin/env bash
# Seeds of the movie decoder: small movies made with moviegen in the
# containers and codecs it writes, with and without their tone.
# usage: movie_decoder.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
"$build/moviegen" "$out/tone.mpg" --size 32x24 --frames 6
"$build/moviegen" "$out/gop.mpg" --size 40x30 --frames 9 --gop 4 --silent
"$build/moviegen" "$out/mpeg4.avi" --container avi --codec mpeg4 --size 24x16 --frames 4
