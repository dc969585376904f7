#!/usr/bin/env bash
# Builds the benchmark program in Release and runs it: every export (steady state and first
# call), its analysis, its dumps and the floors at four frame sizes, then a width series; a
# summary of the medians follows, for tmpfs and for the disk: the calls against their floors,
# and the dumps written either way the file layer has, each beside its own floor: rewritten in
# place in a private folder (mode 0755), and under a temporary name renamed over the dump's in
# a shared one (mode 0775). The card locator follows, on a card and on the empty desk at six
# sizes from 320 x 240, with its peak working memory a call (bytes and bytes a pixel) beside
# the presence analysis. Dump files go to fresh directories on /dev/shm (or the temporary
# directory) and beside the benchmark program in the build folder, and are removed.
#   BIZCARD_BENCH_BUILD  the build folder (default build-bench)
# Usage: scripts/bench.sh [Google Benchmark flags, e.g. --benchmark_filter=1920x1080]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BIZCARD_BENCH_BUILD:-build-bench}
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target bizcard_bench > /dev/null
exec "$build/bench/bizcard_bench" --benchmark_min_time=0.1 --benchmark_color=false "$@"
