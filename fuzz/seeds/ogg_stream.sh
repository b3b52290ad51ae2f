#!/usr/bin/env bash
# Seeds of the Ogg stream reader: short tones made by the oggtone tool, with
# and without loop comments (also ones that point past the end or are not
# numbers), mono and stereo, two rates.
# usage: ogg_stream.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
tone=$build/oggtone
"$tone" "$out/stereo.ogg" --quality 0 440:0.2
"$tone" "$out/mono22k.ogg" --channels 1 --rate 22050 --quality 0 660:0.2
"$tone" "$out/looped.ogg" --quality 0 --comment LOOPSTART=2205 --comment LOOPLENGTH=4410 440:0.1 880:0.1
"$tone" "$out/loop_past_end.ogg" --quality 0 --comment LOOPSTART=999999 440:0.1
"$tone" "$out/loop_words.ogg" --quality 0 --comment LOOPSTART=-5 --comment LOOPLENGTH=lots 440:0.1
"$tone" "$out/silence.ogg" --quality 0 0:0.05
