#!/usr/bin/env bash
# Checks that a fuzz target keeps nothing from one input to the next: the
# last input gives the same coverage run after the others as run after itself.
# usage: same_coverage.sh COVERAGE_BIN LAST [BEFORE...]
#   compares COVERAGE_BIN LAST LAST with COVERAGE_BIN BEFORE... LAST LAST
# (the last input runs once before it is measured, in both, so that what a
# first run does once, a cache filled or a table opened, counts in neither).
# Edges inside the C++ library's headers do not count: a container's inner
# layout follows the whole history of what it held. On another difference
# the edges are named (llvm-symbolizer) and the exit is 1.
set -euo pipefail
bin=$1 last=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" "$last" "$last" >"$work/alone" 2>"$work/alone.err" || { cat "$work/alone.err" >&2; exit 1; }
"$bin" "$@" "$last" "$last" >"$work/after" 2>"$work/after.err" || { cat "$work/after.err" >&2; exit 1; }
if cmp -s "$work/alone" "$work/after"; then
  exit 0
fi
# Each differing line with the edge's function and place.
diff "$work/alone" "$work/after" | grep '^[<>]' >"$work/lines" || true
# (The innermost frame of an edge: its function, then its file and line.)
awk '{print $4}' "$work/lines" | llvm-symbolizer-14 --obj="$bin" |
  awk '!NF { n = 0; next } { n++ } n == 1 { f = $0 } n == 2 { print f " " $0 }' >"$work/places"
paste -d ' ' "$work/lines" "$work/places" | grep -v ' /usr/[^ ]*:[0-9]*:[0-9]*$' >"$work/counted" || true
if [ ! -s "$work/counted" ]; then
  exit 0
fi
echo "$(basename "$bin"): $(basename "$last") covers other edges after $(printf '%s ' "${@##*/}")than after itself" >&2
echo "(< alone, > after the others: counter, hit-count bucket, edge)" >&2
head -40 "$work/counted" >&2
exit 1
