#!/usr/bin/env bash
# Seeds of the pan table reader: tables written by the pandat tool.
# usage: pan_table.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '' > "$work/empty.txt"
printf '120 alice ali_\n-40 bob_2\n0 chara_long_n a_prefix_of_14\n' > "$work/three.txt"
printf '300 ALICE\n' > "$work/no_prefix.txt"
for name in empty three no_prefix; do
  "$build/pandat" pack "$work/$name.txt" "$out/$name.dat"
done
