#!/usr/bin/env bash
# Seeds of the archive lookup: small archives packed by the arc tool.
# usage: archive_lookup.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/one" "$work/many" "$work/empty"
printf 'background' > "$work/one/bg01.gux"
for name in bg bg0 bg01 Bg02 _x readme a.msk b.ogg c.ryk; do
  printf '%s data' "$name" > "$work/many/$name"
done
printf 'x' > "$work/many/bg01.gux"
"$build/arc" pack "$out/one.arc" "$work/one"
"$build/arc" pack "$out/many.arc" "$work/many"
"$build/arc" pack "$out/empty.arc" "$work/empty"
