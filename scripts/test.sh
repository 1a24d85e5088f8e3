#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs="$(nproc)"
# VANTREL_TSAN=1: the container table tests alone, built with ThreadSanitizer
# (an extra run, not part of the default one).
if [ "${VANTREL_TSAN:-0}" = 1 ]; then
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TSAN=ON -DVANTREL_BENCH=OFF >/dev/null
  cmake --build build/tsan -j "$jobs" --target test_tarvelon_table
  cd build/tsan
  TSAN_OPTIONS="second_deadlock_stack=1" ctest -j "$jobs" --output-on-failure --timeout 900 -L '^test_tarvelon_table$'
  exit
fi
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"
# The decoders of outside bytes get a bounded fuzzing run first (six
# targets, 8 s each).
bash scripts/fuzz.sh 8
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1"
cd build/test
ctest -j "$jobs" --output-on-failure --timeout 900
