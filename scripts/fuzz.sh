#!/usr/bin/env bash
# Runs each fuzz target (or the named ones) for a while from its seed corpus.
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default 60 seconds each)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
seconds=${1:-60}
shift || true
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DSORVANE_FUZZ=ON -DSORVANE_TESTS=OFF -DSORVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"
ctest --test-dir build-fuzz >/dev/null   # makes the seed corpora
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in build-fuzz/fuzz/fuzz_*; do targets+=("$(basename "$t" | sed 's/^fuzz_//')"); done
fi
# Each target runs inside build-fuzz/fuzz/work, where libFuzzer leaves whatever it
# writes to the working directory (crash inputs, named after the target); new
# inputs go to work/NAME.
fuzz=$(pwd)/build-fuzz/fuzz
for name in "${targets[@]}"; do
  mkdir -p "$fuzz/work/$name"
  echo "== $name"
  (cd "$fuzz/work" && "$fuzz/fuzz_$name" -max_total_time="$seconds" -artifact_prefix="$name-" \
    "$name" "$fuzz/corpus/$name")
done
