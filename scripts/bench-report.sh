#!/usr/bin/env bash
# Runs every benchmark program (qz-bench, qz-app-bench) a number of times and writes one Markdown
# report: the machine, then a table of each figure's median, minimum and maximum over the runs;
# then the same of whole programs: the peak resident memory of a headless render with and without
# 20,000 aircraft, the main screen's start and frame times under Xvfb (bench/main-screen-frames.sh)
# and the coastline index's build time and size. Reports of two runs can be put side by side.
#
#   scripts/bench-report.sh [OUTPUT.md]     default out/bench-report-<time>.md
# Environment: QZ_BUILD_DIR (default build), QZ_BENCH_REPETITIONS (default 5),
# QZ_BENCH_FILTER (a --benchmark_filter regex, default all; any other skips the whole programs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QZ_BUILD_DIR:-$root/build}
output=${1:-$root/out/bench-report-$(date -u +%Y%m%d-%H%M%S).md}
mkdir -p "$(dirname "$output")"
exec python3 "$root/scripts/bench/report.py" --build "$build" --output "$output" \
  --repetitions "${QZ_BENCH_REPETITIONS:-5}" --filter "${QZ_BENCH_FILTER:-.}"
