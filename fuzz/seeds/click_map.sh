#!/usr/bin/env bash
# Seeds of the click-map reader, made by the tbl tool from its text form: a
# map of three regions over the demo window's hit map (Winip0, its buttons'
# ids), one with every region and a full grid over the demo's ramp mask
# (SaveEf, every value from 0 to 255), and an almost empty one (new).
# usage: click_map.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'picture Winip0\nheader 7\nregion 1 101\nregion 2 102\nregion 3 103\nrow 0 1 2 3\n' > "$work/three.txt"
{
  echo 'picture SaveEf'
  for r in $(seq 1 255); do echo "region $r $((r * 11))"; done
  for row in $(seq 0 24); do
    line="row $row"
    for c in $(seq 0 15); do line="$line $(( (row * 16 + c) % 256 ))"; done
    echo "$line"
  done
} > "$work/full.txt"
printf 'picture new\n' > "$work/empty.txt"
for name in three full empty; do
  "$build/tbl" pack "$work/$name.txt" "$out/$name.tbl"
done
