#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for a
# bounded time. Usage: scripts/fuzz.sh [seconds per target, default 60]
# A crash leaves its input as build/fuzz/crash-* and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_container_stream fuzz_container_list_file

# Seeds: a three-object stream (u32, text, unset binary; header words in
# host order, this machine being little-endian) and a list file of it.
seeds="$build/seeds"
mkdir -p "$seeds/stream" "$seeds/list_file" "$build/corpus/stream" "$build/corpus/list_file"
stream='\x05\x00\x00\x00\x03\x00\x00\x00\x2e\x00\x00\x00'
stream+='\x00\x01\x00\x00\x00\x00\x00\x04\x01\x02\x03\x04'
stream+='\x00\x07\x00\x01\x00\x00\x00\x02ab'
stream+='\x00\x06\x00\x02\xff\xff\xff\xff'
stream+='\xff\xff\xff\xff'
printf "$stream" >"$seeds/stream/three_objects"
printf '\x2e\x00\x00\x00'"$stream"'\x2e\x00\x00\x00'"$stream" >"$seeds/list_file/two_records"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
for target in stream list_file; do
  echo "== fuzz_container_$target: $seconds s"
  # Decoder refusals are logged to the standard error stream; mask it (2).
  "./fuzz/fuzz_container_$target" -max_total_time="$seconds" -close_fd_mask=2 \
    -print_final_stats=1 "corpus/$target" "seeds/$target"
done
