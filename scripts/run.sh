#!/usr/bin/env bash
# Sets up the machine, builds the release programs and starts the processor
# benchmark program, which prints this computer's PPI report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
# The test farm program comes with it, for trying a client by hand (README).
cmake --build build/release --target tarvelon-ppi vantrel_testfarm
echo "run: starting tarvelon-ppi --generate (about two minutes; it prints nothing until the report)"
exec build/release/ppi/tarvelon-ppi --generate
