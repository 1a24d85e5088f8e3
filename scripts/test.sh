#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
#
#   bash scripts/test.sh               CI: a short fuzz pass, then every test once
#   bash scripts/test.sh --under-load  every test three times over (stopping at
#                                      the first failure) while a CPU hog keeps
#                                      each core busy: no test may depend on an
#                                      idle machine
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-}"
case "$mode" in
  "" | --under-load) ;;
  *)
    echo "usage: bash scripts/test.sh [--under-load]" >&2
    exit 2
    ;;
esac
bash scripts/setup.sh
jobs="$(nproc)"
# VANTREL_TSAN=1: the container table tests and the job builders (render
# commands made on several threads at once), built with ThreadSanitizer (an
# extra run, not part of the default one).
if [ "${VANTREL_TSAN:-0}" = 1 ]; then
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TSAN=ON -DVANTREL_BENCH=OFF >/dev/null
  cmake --build build/tsan -j "$jobs" --target test_tarvelon_table test_cloudapi_apps
  cd build/tsan
  TSAN_OPTIONS="second_deadlock_stack=1" ctest -j "$jobs" --output-on-failure --timeout 900 -L '^(test_tarvelon_table|test_cloudapi_apps)$'
  exit
fi
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1"

if [ "$mode" = --under-load ]; then
  hogs=()
  stop_hogs() {
    if [ "${#hogs[@]}" -gt 0 ]; then kill "${hogs[@]}" 2>/dev/null || true; fi
  }
  trap stop_hogs EXIT
  for _ in $(seq "$jobs"); do
    yes >/dev/null &
    hogs+=("$!")
  done
  echo "test: ${#hogs[@]} CPU hogs running; every test up to three times"
  cd build/test
  ctest -j "$jobs" --repeat until-fail:3 --output-on-failure --timeout 900
  exit 0
fi

# The decoders of outside bytes get a bounded fuzzing run first (six
# targets, 8 s each).
bash scripts/fuzz.sh 8
cd build/test
ctest -j "$jobs" --output-on-failure --timeout 900
