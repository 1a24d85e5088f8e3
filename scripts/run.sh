#!/usr/bin/env bash
# Sets up the machine, builds the release programs and starts the processor
# benchmark program, which prints this computer's PPI report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
cmake --build build/release --target tarvelon-ppi
echo "run: starting tarvelon-ppi --generate (about 100 s plus calibration)"
exec build/release/ppi/tarvelon-ppi --generate
