#!/usr/bin/env bash
# Sets up the machine, builds the release programs and starts the client
# kestrin beside the loopback test farm, whose demo farm it can sign in to
# (the farm's CA is trusted through VANTREL_TLS_CA_FILE; the sign-in dialog's
# service address and login port point at the farm). Closing the client
# stops the farm.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
cmake --build build/release --target kestrin tarvelon-ppi vantrel_testfarm

farm_output="$(mktemp)"
build/release/testfarm/vantrel_testfarm >"$farm_output" 2>&1 &
farm_pid=$!
trap 'kill "$farm_pid" 2>/dev/null || true; wait "$farm_pid" 2>/dev/null || true; rm -f "$farm_output"' EXIT
for _ in $(seq 1 100); do
  grep -q '^export VANTREL_TLS_CA_FILE=' "$farm_output" && break
  kill -0 "$farm_pid" 2>/dev/null || { cat "$farm_output"; echo "run: the test farm did not start" >&2; exit 1; }
  sleep 0.1
done
ca_line="$(grep '^export VANTREL_TLS_CA_FILE=' "$farm_output")" || { echo "run: the test farm did not start" >&2; exit 1; }
export VANTREL_TLS_CA_FILE="${ca_line#export VANTREL_TLS_CA_FILE=}"
farm_port="$(awk '/^tls-port/ {print $2}' "$farm_output")"
echo "run: test farm on 127.0.0.1 (tls-port $farm_port); starting kestrin (studio \"demo\" fills the demo login)"
VANTREL_SHELL_SERVICE_ADDRESS=127.0.0.1 VANTREL_SHELL_LOGIN_PORT="$farm_port" build/release/kestrin/kestrin
