#!/usr/bin/env bash
# Sets up, builds and runs every test: the fuzz targets over their seed corpora
# (clang) and then for 20 seconds each beyond them, the tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then
# the plain build's tests, each binary whole once and, at the same time, one
# test per process (ctest), whose summary ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DSORVANE_FUZZ=ON -DSORVANE_TESTS=OFF -DSORVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --test-dir build-fuzz -j "$jobs" --timeout 300
# Beyond the corpora, 20 s each, a few more targets at once than there are
# cores (so that they run in two rounds); a finding ends the run, naming the
# input that shows it.
bash scripts/fuzz.sh -j $((jobs * 5 / 4)) --corpora-checked 20

# At -O1 the sanitized tests run in about two thirds of the time they take
# unoptimised, with the same checks.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=ON -DSORVANE_BENCH=OFF \
  "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --timeout 300

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
# Every test binary also runs whole once, as a developer runs it (ctest runs
# one test per process): a test that leaves state behind for the next fails
# here. The longest binaries take longer whole than all of ctest's runs, so
# both go at once (each test makes its own folders), and the run ends with
# ctest's summary unless a binary failed whole.
whole_logs=build/whole-binary-logs
rm -rf "$whole_logs"
mkdir -p "$whole_logs"
# A command the script starts in the background inherits SIGINT and SIGQUIT
# ignored, which the tests that end the program by those signals must not.
find build/tests -maxdepth 1 -name 'test_*' -type f -perm -u+x -printf '%f\n' | sort |
  env --default-signal=INT,QUIT xargs -P "$jobs" -I{} sh -c 'cd build/tests && ./{} >../whole-binary-logs/{}.log 2>&1 ||
    { echo "{} failed when run whole:"; grep "^\[  FAILED  \]" ../whole-binary-logs/{}.log; exit 1; }' \
    >"$whole_logs/failures.txt" 2>&1 &
whole=$!
status=0
ctest --test-dir build -j "$jobs" --timeout 300 || status=$?
if ! wait "$whole"; then
  cat "$whole_logs/failures.txt" >&2
  echo "test binaries failed when run whole (logs in $whole_logs)" >&2
  exit 1
fi
exit "$status"
