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
# Two of the seeded jobs render on the farm; they stand for jobs the artist
# submitted earlier from this machine into the demo's default output folder
# build/demo/home/output (the farm's records and the client's own store,
# written by vantrel_demo_home, name the same folders), so their frames come
# home into build/demo/home/output/<job name>/ while the client runs.
#
# With a display the window opens there and closing it ends the run. Without
# one the client runs on a private Xvfb server: the signed-in window showing
# the jobs is saved as build/demo/kestrin.png, "My Queue" with the first
# seeded job rendering as build/demo/my-queue.png, and that job's frames
# window (opened by a double click on its row, xdotool) as
# build/demo/frames.png once all its frames are home; then the run ends.
# Either way the farm stops with the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
cmake --build build/release --target kestrin tarvelon-ppi vantrel_testfarm vantrel_demo_home

demo="$PWD/build/demo"
output="$demo/home/output"
first_job=shot_020_comp
first_job_frames=4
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

build/release/testfarm/vantrel_testfarm --demo --demo-output "$output" >"$demo/farm.txt" 2>&1 &
pids+=($!)
wait_for_line "$demo/farm.txt" '^export VANTREL_TLS_CA_FILE=' "${pids[0]}" "the test farm"
ca_line="$(grep '^export VANTREL_TLS_CA_FILE=' "$demo/farm.txt")"
farm_port="$(awk '/^tls-port/ {print $2}' "$demo/farm.txt")"

export VANTREL_HOME="$demo/home"
export VANTREL_TLS_CA_FILE="${ca_line#export VANTREL_TLS_CA_FILE=}"
export VANTREL_SHELL_SERVICE_ADDRESS=127.0.0.1
export VANTREL_SHELL_LOGIN_PORT="$farm_port"
build/release/testfarm/vantrel_demo_home "$VANTREL_HOME" 127.0.0.1 "$output"
echo "run: test farm on 127.0.0.1 (tls-port $farm_port); kestrin signs in to it as the demo artist"
echo "run: the seeded jobs' frames come home into $output/<job name>/"

if [ -n "${DISPLAY:-}" ]; then
  build/release/kestrin/kestrin
  exit 0
fi

# No display: a private X server of the smallest screen the window is made
# for (1366 x 768), and the client's own pictures at every view tick (5 s)
# in build/demo/views (setting shell.screenshot): the main window, each
# other window it shows, and the text of its tables with where each row is
# on the screen.
views="$demo/views"
mkdir -p "$views"
export VANTREL_SHELL_SCREENSHOT="$views/kestrin.png"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$demo/display" 2>"$demo/xvfb.txt" &
pids+=($!)
wait_for_line "$demo/display" '[0-9]' "${pids[1]}" "Xvfb"
export DISPLAY=":$(head -n 1 "$demo/display")"
build/release/kestrin/kestrin >"$demo/kestrin.txt" 2>&1 &
pids+=($!)
echo "run: no display; kestrin runs on Xvfb display $DISPLAY"

# Waits (bounded, in tenths of a second) until a check holds while the client
# runs; a view picture counts once it has been written anew since the wait
# began.
stamp() { stat -c %Y.%s "$1" 2>/dev/null || true; }
wait_until() {
  local tenths="$1" what="$2"
  shift 2
  for _ in $(seq 1 "$tenths"); do
    kill -0 "${pids[2]}" 2>/dev/null || { cat "$demo/kestrin.txt" >&2; echo "run: kestrin ended early" >&2; exit 1; }
    "$@" && return 0
    sleep 0.1
  done
  echo "run: $what was not seen in time" >&2
  exit 1
}
# The first seeded job's row in the main window's table record: its screen
# position and its state.
job_row() {
  awk -F'\t' -v job="$first_job" '
    $1 == "Screen" { state = 0; id = 0; for (i = 1; i <= NF; i++) { if ($i == "State") state = i; if ($i == "Job Identifier") id = i } next }
    state && id && $id == job { print $1 "\t" $state; exit }' "$views/kestrin.png.txt" 2>/dev/null
}
rendering_shown() { job_row | grep -q $'\tRendering'; }
frames_home() {
  local n
  for n in $(seq 1 "$first_job_frames"); do
    [ -s "$output/$first_job/$(printf 'frame_%04d.png' "$n")" ] || return 1
  done
}
pictures=0 last=""
third_picture() {
  local now
  now="$(stamp "$views/kestrin.png")"
  if [ -n "$now" ] && [ "$now" != "$last" ]; then pictures=$((pictures + 1)); last="$now"; fi
  [ "$pictures" -ge 3 ]
}
# A new user meets the plug-in wizard and the question whether to open the
# plug-in manager: the run closes every window but the main one (the whole
# screen) with Escape, as a user would, so that the queue takes the clicks.
close_other_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$id" | awk '/Geometry/ {print $2}')" = "1366x768" ] && continue
    xdotool windowfocus --sync "$id" key Escape 2>/dev/null || true
  done
}
frames_window_shown() { xdotool search --onlyvisible --name "^$first_job\$" >/dev/null 2>&1; }
# A double click on the job's row opens its frames window; a window that
# came up meanwhile may have taken the click, so the run tries again.
open_frames_window() {
  local position
  for _ in $(seq 1 10); do
    close_other_windows
    position="$(job_row | cut -f1)"
    [ "$position" != "-" ] && [ -n "$position" ] &&
      xdotool mousemove "${position%,*}" "${position#*,}" click --repeat 2 --delay 80 1
    for _ in $(seq 1 30); do
      frames_window_shown && return 0
      sleep 0.1
    done
  done
  echo "run: the frames window of '$first_job' did not open" >&2
  exit 1
}
frames_window="" frames_pictures=0
# The frames window's picture, counted each time it is written anew.
newer_frames_window() {
  local now
  now="$(stamp "$views/kestrin-DialogFrames.png")"
  if [ -n "$now" ] && [ "$now" != "$frames_window" ]; then frames_pictures=$((frames_pictures + 1)); frames_window="$now"; fi
  [ "$frames_pictures" -ge 2 ]
}
all_frames_downloaded() { job_row | grep -q '100.0% of frames downloaded'; }

# The second picture after the sign-in shows the answer of the first queue
# poll (credits, volumes, the jobs on the dashboard).
wait_until 600 "the signed-in window" third_picture
cp "$views/kestrin.png" "$demo/kestrin.png"
echo "run: the signed-in window is saved in $demo/kestrin.png"
wait_until 1200 "'$first_job' rendering in My Queue" rendering_shown
cp "$views/kestrin.png" "$demo/my-queue.png"
echo "run: My Queue with '$first_job' rendering is saved in $demo/my-queue.png"
open_frames_window
wait_until 1800 "the frames of '$first_job' in $output/$first_job" frames_home
# The frames window refreshes on its own tick: the picture kept is the second
# one taken after the queue counts every frame downloaded.
wait_until 600 "every frame of '$first_job' counted downloaded" all_frames_downloaded
frames_window="$(stamp "$views/kestrin-DialogFrames.png")"
wait_until 600 "the frames window after the last frame" newer_frames_window
cp "$views/kestrin-DialogFrames.png" "$demo/frames.png"
echo "run: the frames of '$first_job' are in $output/$first_job; its frames window is saved in $demo/frames.png"
