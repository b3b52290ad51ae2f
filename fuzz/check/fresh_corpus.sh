#!/usr/bin/env bash
# Checks each input of a fuzz target's seed corpus with same_coverage.sh
# against all the others before it.
# usage: fresh_corpus.sh COVERAGE_BIN CORPUS_DIR
set -euo pipefail
bin=$1 dir=$2
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t inputs < <(find "$dir" -type f | sort)
if [ ${#inputs[@]} -lt 2 ]; then
  echo "fresh_corpus.sh: fewer than two inputs in $dir" >&2
  exit 1
fi
status=0
for last in "${inputs[@]}"; do
  bash "$here/same_coverage.sh" "$bin" "$last" "${inputs[@]}" || status=1
done
exit $status
