#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for a
# bounded time. Usage: scripts/fuzz.sh [seconds per target, default 60]
# A crash leaves its input as build/fuzz/crash-* and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz
targets=(container_stream container_list_file json registry_store message iff)
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# Seeds, one folder per target.
seeds="$build/seeds"
for target in "${targets[@]}"; do mkdir -p "$seeds/$target" "$build/corpus/$target"; done
# A three-object stream (u32, text, unset binary; header words in host order,
# this machine being little-endian) and a list file of it.
stream='\x05\x00\x00\x00\x03\x00\x00\x00\x2e\x00\x00\x00'
stream+='\x00\x01\x00\x00\x00\x00\x00\x04\x01\x02\x03\x04'
stream+='\x00\x07\x00\x01\x00\x00\x00\x02ab'
stream+='\x00\x06\x00\x02\xff\xff\xff\xff'
stream+='\xff\xff\xff\xff'
printf "$stream" >"$seeds/container_stream/three_objects"
printf '\x00\x00\x00\x01\x00\x00\x00\x2e'"$stream" >"$seeds/container_stream/table_of_one"
printf '\x2e\x00\x00\x00'"$stream"'\x2e\x00\x00\x00'"$stream" >"$seeds/container_list_file/two_records"
# JSON: a container JSON form, a transfer report, a deep array.
printf '{"__numitems__":3,"i32":-5,"u32":{"0x1":true},"u64":1e300,"dbl":0.5,"str":"s","bin":"aGk="}' \
  >"$seeds/json/container_form"
printf '{"clientFileSize":12.5,"serverFileSize":-1,"approvalDelays":2,"n":[1,{"b":true}]}' \
  >"$seeds/json/report"
printf '[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]' >"$seeds/json/nested"
# A registry store of each value type.
printf 'vantrel-registry 1\n[Software]\n[Software\\Vantrel]\nName 1 a%%20b\nBlob 3 00ff\nCount 4 7\nBig 11 18446744073709551615\n' \
  >"$seeds/registry_store/every_type"
# A protocol message (type 313, 13 body bytes, CRC not checked) and an asio
# body whose script pops a text ("ab") first.
printf '\x00\x00\x01\x39\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x3d' >"$seeds/message/plain"
printf '\x00\x00\x00\x00\xf0\x01\x00\x00\x00\x00\x00\x0d' >>"$seeds/message/plain"
head -c 20 /dev/zero >>"$seeds/message/plain"
printf 'payload bytes' >>"$seeds/message/plain"
printf '\x03\x03\x02\x01\x00\x00\x00\x00ab\x02\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00' \
  >"$seeds/message/asio_text"
# A 1 x 1 RGBA Maya IFF file with one plain tile.
printf 'FOR4\x00\x00\x00\x44CIMGTBHD\x00\x00\x00\x18\x00\x00\x00\x01\x00\x00\x00\x01\x00\x01\x00\x01' >"$seeds/iff/one_tile"
printf '\x00\x00\x00\x03\x00\x01\x00\x01\x00\x00\x00\x01FOR4\x00\x00\x00\x18TBMPRGBA\x00\x00\x00\x0c' >>"$seeds/iff/one_tile"
printf '\x00\x00\x00\x00\x00\x00\x00\x00\xff\x10\x20\x30' >>"$seeds/iff/one_tile"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
for target in "${targets[@]}"; do
  echo "== fuzz_$target: $seconds s"
  # Decoder refusals are logged to the standard error stream; mask it (2).
  "./fuzz/fuzz_$target" -max_total_time="$seconds" -close_fd_mask=2 \
    -print_final_stats=1 "corpus/$target" "seeds/$target"
done
