#!/usr/bin/env bash
# Checks that a fuzz target keeps nothing from one input to the next: the
# last input gives the same coverage run after the others as run after itself.
# usage: same_coverage.sh COVERAGE_BIN LAST [BEFORE...]
#   compares the last run of COVERAGE_BIN LAST LAST with that of
#   COVERAGE_BIN BEFORE... LAST LAST
# (the last input runs once before it is measured, in both, so that what a
# first run does once, a cache filled or a table opened, counts in neither).
set -euo pipefail
bin=$1 last=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The block of the last run: the lines after the last "#" line.
last_block() { awk '/^#/ { n = NR } { line[NR] = $0 } END { for (i = n + 1; i <= NR; i++) print line[i] }' "$1"; }
"$bin" "$last" "$last" >"$work/alone.out" 2>"$work/alone.err" || { cat "$work/alone.err" >&2; exit 1; }
"$bin" "$@" "$last" "$last" >"$work/after.out" 2>"$work/after.err" || { cat "$work/after.err" >&2; exit 1; }
last_block "$work/alone.out" >"$work/alone"
last_block "$work/after.out" >"$work/after"
bash "$here/coverage_diff.sh" "$bin" "$work/alone" "$work/after" \
  "$(basename "$bin"): $(basename "$last") covers other edges after $(printf '%s ' "${@##*/}")than after itself"
