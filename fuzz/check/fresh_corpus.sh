#!/usr/bin/env bash
# Checks that a fuzz target keeps nothing from one seed to the next: every
# seed of the corpus is run twice in a row, the seeds in name order in one
# process and in the reverse order in another, and the second run of each
# seed covers the same in both (after the seeds before it, and after those
# after it).
# usage: fresh_corpus.sh COVERAGE_BIN CORPUS_DIR
set -euo pipefail
bin=$1 dir=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t inputs < <(find "$dir" -type f | sort)
if [ ${#inputs[@]} -lt 2 ]; then
  echo "fresh_corpus.sh: fewer than two inputs in $dir" >&2
  exit 1
fi
forward=() backward=()
for ((i = 0; i < ${#inputs[@]}; i++)); do
  forward+=("${inputs[i]}" "${inputs[i]}")
  backward=("${inputs[i]}" "${inputs[i]}" "${backward[@]}")
done
# The two runs go side by side.
"$bin" "${forward[@]}" >"$work/forward" 2>"$work/forward.err" &
forward_run=$!
"$bin" "${backward[@]}" >"$work/backward" 2>"$work/backward.err" &
backward_run=$!
wait "$forward_run" || { cat "$work/forward.err" >&2; exit 1; }
wait "$backward_run" || { cat "$work/backward.err" >&2; exit 1; }
# Block k of a run: the lines after the k-th "#" line, up to the next.
block() { awk -v k="$2" '/^#/ { n++; next } n == k' "$1"; }
count=${#inputs[@]}
status=0
for ((i = 0; i < count; i++)); do
  block "$work/forward" $((2 * i + 2)) >"$work/a"
  block "$work/backward" $((2 * (count - 1 - i) + 2)) >"$work/b"
  bash "$here/coverage_diff.sh" "$bin" "$work/a" "$work/b" \
    "$(basename "$bin"): $(basename "${inputs[i]}") covers other edges after the seeds after it (>) than after those before it (<)" ||
    status=1
done
exit $status
