#!/usr/bin/env bash
# Sets up, builds and runs every test: the fuzz targets over their seed corpora
# (clang) and then for 20 seconds each beyond them, the tests under
# AddressSanitizer and UndefinedBehaviorSanitizer one test per process, and
# beside them the plain build's tests, each binary whole (ctest), whose
# summary ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DSORVANE_FUZZ=ON -DSORVANE_TESTS=OFF -DSORVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
# At -O1 the sanitized tests run in about two thirds of the time they take
# unoptimised, with the same checks. Line tables (-g1) are all that the
# reports' stack traces read; full debugging information took a third of the
# longest files' compile time. The sanitized and the plain builds go on beside
# the fuzz corpora's checks, whose longest targets leave most cores idle, and
# give way to them (the plain build to both).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=ON -DSORVANE_BENCH=OFF \
  "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" >/dev/null
# The plain build as RelWithDebInfo builds it, with line tables alone too.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_WHOLE_TEST_BINARIES=ON \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
nice -n 10 cmake --build build-asan -j "$jobs" >build-asan/build.log 2>&1 &
asan_build=$!
nice -n 15 cmake --build build -j "$jobs" >build/build.log 2>&1 &
plain_build=$!
# A run that ends early still lets what goes on beside it end first.
trap 'wait' EXIT
# A build that failed shows its log and ends the run.
wait_build() {
  local status=0
  wait "$1" || status=$?
  if [ "$status" != 0 ]; then
    cat "$2"
    exit "$status"
  fi
  tail -1 "$2"
}
fuzz_status=0
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --test-dir build-fuzz -j "$jobs" --timeout 300 ||
  fuzz_status=$?
wait_build "$asan_build" build-asan/build.log
[ "$fuzz_status" = 0 ] || exit "$fuzz_status"
# Beyond the corpora, 20 s each, a few more targets at once than there are
# cores (so that they run in two rounds); a finding ends the run, naming the
# input that shows it.
bash scripts/fuzz.sh -j $((jobs * 5 / 4)) --corpora-checked 20
wait_build "$plain_build" build/build.log

# The plain build runs each test binary whole, every case in one process as a
# developer runs it (the sanitized run gives each case a process of its own):
# a case that leaves state behind for the next fails there. Its longest
# binaries run one case after another on a core each, so it goes on beside
# the sanitized run, and its report, whose summary ends the run, comes last.
ctest --test-dir build -j "$jobs" >build/ctest.log 2>&1 &
plain_run=$!
asan_status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --timeout 300 || asan_status=$?
plain_status=0
wait "$plain_run" || plain_status=$?
cat build/ctest.log
[ "$asan_status" = 0 ] || exit "$asan_status"
exit "$plain_status"
