#!/usr/bin/env bash
# Seeds of the glossary file reader: files written by the tips tool.
# usage: tips_file.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '' > "$work/empty.txt"
cat > "$work/glossary.txt" <<'TIPS'
keyword 5 lake
page first %CF00Fred%CFFFF page
page see %TS007the tower%TE\nand a second line
keyword 7 tower
page %TS005lake%TE, %WS100slow%WE, %AS01grouped%AE %FFxyz 100%
keyword 256 last
list 0 5 7
list 9 256 5
TIPS
cat > "$work/punctuation.txt" <<'TIPS'
keyword 0 name
page 、。．・！（）「」
list 3 0
TIPS
for name in empty glossary punctuation; do
  "$build/tips" pack "$work/$name.txt" "$out/$name.dat"
done
