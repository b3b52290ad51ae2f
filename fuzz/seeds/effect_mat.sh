#!/usr/bin/env bash
# Seeds of the ".mat" reader, made by the mat tool from text: a fading
# three-frame animation, an endless masked one, a held single frame, and one
# that the reader refuses (an image past the slot's 30).
# usage: effect_mat.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'loops 3\nfirst_fade_in 1\nend_mode 1\nframe 0 100\nframe 1 100\nframe 2 200\n' > "$work/fade.txt"
printf 'loops -1\ndraw_mode 2\nframe 0 40\nframe 1 0\nframe 0 40\n' > "$work/endless.txt"
printf 'loops 1\ndraw_mode 4\nend_mode 2\nframe 5 1000\n' > "$work/held.txt"
printf 'frame 30 100\n' > "$work/refused.txt"
for name in fade endless held refused; do
  "$build/mat" encode "$work/$name.txt" "$out/$name.mat"
done
