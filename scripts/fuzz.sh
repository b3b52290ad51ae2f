#!/usr/bin/env bash
# Runs each fuzz target (or the named ones) for a while beyond its seed corpus.
# usage: scripts/fuzz.sh [-j JOBS] [--corpora-checked] [SECONDS] [TARGET...]
#   SECONDS  how long each target runs (default 60)
#   JOBS     how many targets run at once (default 1)
#   --corpora-checked  the seed corpora were just made and run over by ctest
#                      (as scripts/test.sh does), so they are not made again
# Every target runs, also after one has failed; the run ends non-zero naming
# each target that found something, with the input that shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=1
if [ "${1:-}" = "-j" ]; then
  jobs=$2
  shift 2
fi
corpora_checked=0
if [ "${1:-}" = "--corpora-checked" ]; then
  corpora_checked=1
  shift
fi
seconds=${1:-60}
shift || true
bash scripts/setup.sh
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DSORVANE_FUZZ=ON -DSORVANE_TESTS=OFF -DSORVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"
# Makes the seed corpora (and runs each target over its own).
corpora=ok
if [ "$corpora_checked" = 0 ]; then
  ctest --test-dir build-fuzz -L '^fuzz$' -j "$(nproc)" >/dev/null || corpora=failed
fi
fuzz=$root/build-fuzz/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$fuzz"/fuzz_*; do targets+=("$(basename "$t" | sed 's/^fuzz_//')"); done
fi
for name in "${targets[@]}"; do
  if [ ! -x "$fuzz/fuzz_$name" ]; then
    echo "fuzz.sh: no fuzz target $name" >&2
    exit 2
  fi
done

# Each target gets absolute paths only (targets may change their working
# folder at start): its new inputs go to work/NAME, its findings to
# work/NAME-crash-... (and -leak-, -timeout-, -oom-), its output to
# work/NAME.log. An input running 60 s counts as a hang: one of the save
# seam's plays two games for up to 15 s on a core of its own, and the
# targets run a few more at once than there are cores.
work=$fuzz/work
mkdir -p "$work"
run_target() {
  local name=$1
  mkdir -p "$work/$name"
  rm -f "$work/$name".status
  local status=0
  "$fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=60 -close_fd_mask=3 \
    -artifact_prefix="$work/$name-" "$work/$name" "$fuzz/corpus/$name" >"$work/$name.log" 2>&1 || status=$?
  echo "$status" >"$work/$name.status"
}

running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "== $name (${seconds} s)"
  run_target "$name" &
  running=$((running + 1))
done
wait

failed=()
for name in "${targets[@]}"; do
  status=$(cat "$work/$name.status" 2>/dev/null || echo "none")
  stats=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$name.log" | tail -1 | sed 's/^#\([0-9]*\)[[:space:]]*DONE[[:space:]]*/\1 runs, /' || true)
  if [ "$status" = "0" ]; then
    echo "$name: ok (${stats:-no statistics})"
    continue
  fi
  failed+=("$name")
  finding=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$work/$name.log" | tail -1)
  echo "$name: FAILED (exit status $status)${finding:+, input: $finding}; log: $work/$name.log"
  grep -E 'ERROR|SUMMARY|runtime error' "$work/$name.log" | head -5 | sed 's/^/    /' || true
done
if [ "$corpora" != ok ]; then
  echo "fuzz.sh: a target fails over its seed corpus (ctest --test-dir build-fuzz -L '^fuzz$')" >&2
  failed+=("(seed corpora)")
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in ${failed[*]}" >&2
  exit 1
fi
