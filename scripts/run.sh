#!/usr/bin/env bash
# Sets up the machine, builds the release programs and starts the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
cmake --build build/release
echo "run: built the Halvex libraries in build/release (no program yet)"
