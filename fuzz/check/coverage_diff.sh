#!/usr/bin/env bash
# Compares two coverage blocks of coverage_NAME (files of "INDEX BUCKET
# OFFSET" lines). Edges inside the C++ library's headers do not count: a
# container's inner layout follows the whole history of what it held. On
# another difference the edges are named (llvm-symbolizer) on standard error
# under the title and the exit is 1.
# usage: coverage_diff.sh COVERAGE_BIN EXPECTED ACTUAL TITLE
set -euo pipefail
bin=$1 expected=$2 actual=$3 title=$4
if cmp -s "$expected" "$actual"; then
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
diff "$expected" "$actual" | grep '^[<>]' >"$work/lines" || true
# The innermost frame of each edge: its function, then its file and line.
awk '{print $4}' "$work/lines" | llvm-symbolizer-14 --obj="$bin" |
  awk '!NF { n = 0; next } { n++ } n == 1 { f = $0 } n == 2 { print f " " $0 }' >"$work/places"
paste -d ' ' "$work/lines" "$work/places" | grep -v ' /usr/[^ ]*:[0-9]*:[0-9]*$' >"$work/counted" || true
if [ ! -s "$work/counted" ]; then
  exit 0
fi
echo "$title" >&2
echo "(counter, hit-count bucket, edge; < expected, > found)" >&2
head -40 "$work/counted" >&2
exit 1
