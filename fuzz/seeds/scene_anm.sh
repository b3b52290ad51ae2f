#!/usr/bin/env bash
# Seeds of the ".anm" reader: animations made by the anm tool from their text
# form (looping and single tracks, cross-fades, a full track of 100 frames),
# and the first bytes of one as a short file.
# usage: scene_anm.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/blink.txt" <<'TEXT'
set chr01a
track 0 loop
  frame 0 2000
  frame 1 80
  frame 2 80
track 1
  frame 3 100 50
TEXT
cat > "$work/background.txt" <<'TEXT'
set bg02
track 0
  frame 1 1000 100
  frame 2 0 100
track 99 loop
  frame 0 0
TEXT
{
  echo "set abcdefghijklm"
  echo "track 5 loop"
  for i in $(seq 1 100); do echo "  frame $((i % 100)) $i $((i % 3))"; done
} > "$work/full.txt"
for name in blink background full; do
  "$build/anm" make "$out/$name.anm" "$work/$name.txt"
done
head -c 1300 "$out/blink.anm" > "$out/short.anm"
