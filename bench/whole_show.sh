#!/usr/bin/env bash
# Timed runs of the whole show for the speed notes, on a build directory that holds `capture`,
# `show` and the default content in content/ (the build's layout):
#   - the trace against no output: `capture /M --trace FILE` over `capture /M`, best of RUNS each;
#   - the CPU share of `show /M` in a window under Xvfb (1280x1024), from the process's CPU time
#     over the 30 s that follow its first two;
#   - the time of `capture /M --until VIDEO_UNTIL --video FILE.mp4`, best of VIDEO_RUNS.
# Usage: bench/whole_show.sh [BUILD_DIR]       (default: build)
# Settings: RUNS=3, VIDEO_RUNS=1, VIDEO_UNTIL=12000 (36000: the whole show), and SKIP_TRACE=1,
# SKIP_WINDOW=1 or SKIP_VIDEO=1 to leave a part out.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
capture="$build/capture"
show="$build/show"
content="$build/content"
runs=${RUNS:-3}
video_runs=${VIDEO_RUNS:-1}
video_until=${VIDEO_UNTIL:-12000}
for file in "$capture" "$show" "$content/fixtime.dat"; do
  [ -e "$file" ] || { echo "whole_show: $file is missing; build everything first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds that the command takes, best of n runs, run in the content directory.
best_of() {
  local n=$1 best="" start end took
  shift
  for _ in $(seq "$n"); do
    start=$(date +%s%N)
    (cd "$content" && "$@" >/dev/null)
    end=$(date +%s%N)
    took=$(( end - start ))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

if [ -z "${SKIP_TRACE:-}" ]; then
  plain=$(best_of "$runs" "$capture" /M --quiet)
  traced=$(best_of "$runs" "$capture" /M --quiet --trace "$work/run.trace")
  awk -v p="$plain" -v t="$traced" -v n="$runs" 'BEGIN {
    printf "trace: capture /M %.3f s, with --trace %.3f s (best of %d): ratio %.2f\n", p, t, n, t / p }'
fi

if [ -z "${SKIP_WINDOW:-}" ]; then
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  # The process's user and system time in clock ticks, all its threads.
  cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
  (cd "$content" && DISPLAY=":$(cat "$work/display")" exec "$show" /M) &
  pid=$!
  sleep 2
  before=$(cpu_ticks "$pid"); start=$(date +%s%N)
  sleep 30
  after=$(cpu_ticks "$pid"); end=$(date +%s%N)
  kill -TERM "$pid"; wait "$pid" || true
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
  awk -v b="$before" -v a="$after" -v ns=$(( end - start )) -v hz="$(getconf CLK_TCK)" 'BEGIN {
    printf "window: show /M used %.2f%% of one core over the 30 s after its first two\n",
           100 * (a - b) / hz / (ns / 1e9) }'
fi

if [ -z "${SKIP_VIDEO:-}" ]; then
  took=$(best_of "$video_runs" "$capture" /M --quiet --until "$video_until" --video "$work/run.mp4")
  echo "video: capture /M --until $video_until --video run.mp4 took $took s (best of $video_runs)"
fi
