#!/usr/bin/env bash
# Builds the release benchmarks, runs each in turn and ends with one table of
# their figures: benchmark, figure, peer, ratio, goal, and whether the goal
# was met (bench/README.md describes the line each benchmark prints for it).
#
#   bash scripts/bench.sh [--strict]
#
# --strict: exit 1 when a goal is missed or a benchmark fails.
set -euo pipefail
cd "$(dirname "$0")/.."
strict=0
for arg in "$@"; do
  case "$arg" in
    --strict) strict=1 ;;
    *)
      echo "usage: bash scripts/bench.sh [--strict]" >&2
      exit 2
      ;;
  esac
done
bash scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=ON >/dev/null
cmake --build build/bench

work="$(mktemp -d)"
# Each benchmark removes what it made however it ends; its TMPDIR is in here
# as well, so that nothing outlives the run, Ctrl-C included.
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mkdir "$work/tmp"
rows="$work/rows"
: >"$rows"
for bench in build/bench/bench/bench_*; do
  [ -x "$bench" ] || continue
  name="$(basename "$bench")"
  echo "== $name"
  # Several benchmarks write and remove GiB files: the writeback and the
  # discards they leave would land in the next one's timings.
  sync
  status=0
  TMPDIR="$work/tmp" "$bench" | tee "$work/output" || status=$?
  grep '^BENCH_SUMMARY | ' "$work/output" | sed "s/^BENCH_SUMMARY /$name /" >>"$rows" || true
  if [ "$status" -ne 0 ] || ! grep -q '^BENCH_SUMMARY | ' "$work/output"; then
    echo "$name | exit code $status | - | - | - | failed" >>"$rows"
  fi
done

colour=0
if [ -t 1 ]; then colour=1; fi
echo
# Prints the table; exits 1 when a goal was missed or a benchmark failed.
table_status=0
awk -F ' [|] ' -v colour="$colour" '
  function verdict(ratio, goal,    part) {
    if (goal == "-" || goal == "") return "-"
    split(goal, part, " ")
    if (part[1] == ">=") return ratio + 0 >= part[2] + 0 ? "met" : "missed"
    if (part[1] == "<=") return ratio + 0 <= part[2] + 0 ? "met" : "missed"
    if (part[1] == "<") return ratio + 0 < part[2] + 0 ? "met" : "missed"
    if (part[1] == ">") return ratio + 0 > part[2] + 0 ? "met" : "missed"
    return "missed"
  }
  {
    n++
    for (i = 1; i <= 5; i++) cell[n, i] = $i
    cell[n, 6] = NF >= 6 ? $6 : verdict($4, $5)
    if (cell[n, 6] == "missed" || cell[n, 6] == "failed") bad++
    if (cell[n, 6] == "met") met++
    if (cell[n, 6] == "met" || cell[n, 6] == "missed" || cell[n, 6] == "failed") goals++
  }
  END {
    split("benchmark|figure|peer|ratio|goal|result", head, "|")
    for (i = 1; i <= 6; i++) {
      cell[0, i] = head[i]
      width[i] = length(head[i])
    }
    for (r = 1; r <= n; r++)
      for (i = 1; i <= 6; i++)
        if (length(cell[r, i]) > width[i]) width[i] = length(cell[r, i])
    for (r = 0; r <= n; r++) {
      line = ""
      for (i = 1; i <= 5; i++) line = line sprintf("%-" width[i] "s  ", cell[r, i])
      result = cell[r, 6]
      if (colour && result == "met") result = "\033[32m" result "\033[0m"
      if (colour && (result == "missed" || result == "failed")) result = "\033[31m" result "\033[0m"
      print line result
    }
    # A benchmark that failed counts as a goal missed.
    printf "\n%d of %d goals met\n", met, goals
    exit bad > 0 ? 1 : 0
  }' "$rows" || table_status=$?

if [ "$strict" -eq 1 ] && [ "$table_status" -ne 0 ]; then
  echo "bench: a goal was missed or a benchmark failed" >&2
  exit 1
fi
