#!/usr/bin/env bash
# Runs one fuzz target once over every input of its seed corpus.
# usage: run_corpus.sh TARGET NAME CORPUS_ROOT BUILD_DIR
# The corpus is made afresh: committed readable seeds from fuzz/seeds/NAME/, plus
# whatever fuzz/seeds/NAME.sh makes with the project's tools (called as
# NAME.sh BUILD_DIR OUT_DIR).
set -euo pipefail
target=$1 name=$2 corpus_root=$3 build_dir=$4
here=$(cd "$(dirname "$0")" && pwd)
dir=$corpus_root/$name
rm -rf "$dir"
mkdir -p "$dir"
if [ -d "$here/seeds/$name" ]; then
  cp -r "$here/seeds/$name/." "$dir/"
fi
if [ -f "$here/seeds/$name.sh" ]; then
  bash "$here/seeds/$name.sh" "$build_dir" "$dir"
fi
mapfile -t inputs < <(find "$dir" -type f | sort)
if [ ${#inputs[@]} -eq 0 ]; then
  echo "no seed inputs for $name" >&2
  exit 1
fi
exec "$target" "${inputs[@]}"
