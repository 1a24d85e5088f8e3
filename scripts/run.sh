#!/usr/bin/env bash
# The demo run: sets up the machine, builds the release programs, starts the
# loopback test farm in its demo mode (a demo studio, account and farm with a
# few jobs and credits) and kestrin in the demo base folder build/demo/home,
# which signs in to the farm by itself: its settings point at the farm (the
# farm's CA trusted through VANTREL_TLS_CA_FILE, the service address and
# login port), automatic sign-in and the queue dashboard are on, and the
# stored login of the demo account was written by the client's own code
# (vantrel_demo_home).
#
# With a display the window opens there and closing it ends the run. Without
# one the client runs on a private Xvfb server until the signed-in window
# shows the jobs; its picture is saved to build/demo/kestrin.png and the run
# ends. Either way the farm stops with the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
cmake --build build/release --target kestrin tarvelon-ppi vantrel_testfarm vantrel_demo_home

demo="$PWD/build/demo"
rm -rf "$demo"
mkdir -p "$demo/home"
pids=()
# The last started ends first: the client before its X server and the farm.
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT

# A line of a file, waited for (bounded) while the process that writes it runs.
wait_for_line() {
  local file="$1" pattern="$2" pid="$3" what="$4"
  for _ in $(seq 1 200); do
    grep -q "$pattern" "$file" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$file" >&2 2>/dev/null || true
  echo "run: $what did not start" >&2
  exit 1
}

build/release/testfarm/vantrel_testfarm --demo >"$demo/farm.txt" 2>&1 &
pids+=($!)
wait_for_line "$demo/farm.txt" '^export VANTREL_TLS_CA_FILE=' "${pids[0]}" "the test farm"
ca_line="$(grep '^export VANTREL_TLS_CA_FILE=' "$demo/farm.txt")"
farm_port="$(awk '/^tls-port/ {print $2}' "$demo/farm.txt")"

export VANTREL_HOME="$demo/home"
export VANTREL_TLS_CA_FILE="${ca_line#export VANTREL_TLS_CA_FILE=}"
export VANTREL_SHELL_SERVICE_ADDRESS=127.0.0.1
export VANTREL_SHELL_LOGIN_PORT="$farm_port"
build/release/testfarm/vantrel_demo_home "$VANTREL_HOME" 127.0.0.1
echo "run: test farm on 127.0.0.1 (tls-port $farm_port); kestrin signs in to it as the demo artist"

if [ -n "${DISPLAY:-}" ]; then
  build/release/kestrin/kestrin
  exit 0
fi

# No display: a private X server of the smallest screen the window is made
# for (1366 x 768), and the window's own picture at every view tick (5 s). The second picture after the sign-in shows the answer of
# the first queue poll (credits, volumes, the jobs on the dashboard).
export VANTREL_SHELL_SCREENSHOT="$demo/kestrin.png"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$demo/display" 2>"$demo/xvfb.txt" &
pids+=($!)
wait_for_line "$demo/display" '[0-9]' "${pids[1]}" "Xvfb"
DISPLAY=":$(head -n 1 "$demo/display")" build/release/kestrin/kestrin >"$demo/kestrin.txt" 2>&1 &
pids+=($!)
echo "run: no display; kestrin runs on Xvfb display :$(head -n 1 "$demo/display")"
stamps=0 last=""
for _ in $(seq 1 600); do
  kill -0 "${pids[2]}" 2>/dev/null || { cat "$demo/kestrin.txt" >&2; echo "run: kestrin ended early" >&2; exit 1; }
  if [ -f "$VANTREL_SHELL_SCREENSHOT" ]; then
    stamp="$(stat -c %Y.%s "$VANTREL_SHELL_SCREENSHOT")"
    if [ "$stamp" != "$last" ]; then stamps=$((stamps + 1)); last="$stamp"; fi
    [ "$stamps" -ge 3 ] && break
  fi
  sleep 0.1
done
[ "$stamps" -ge 3 ] || { echo "run: the signed-in window was not seen within a minute" >&2; exit 1; }
echo "run: the signed-in window is saved in $VANTREL_SHELL_SCREENSHOT"
