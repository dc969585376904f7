#!/usr/bin/env bash
# The whole test suite: installs what is missing, then runs every stage in turn.
#   1. release build, warnings as errors, all tests
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build, all tests
#   3. every further stage in scripts/stages/, in name order
# Stops at the first failing stage.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# Chromium for the reports' browser test; the main job (run-samples.sh) does without it.
scripts/install-deps.sh chromium

stage() { echo; echo "=== stage: $* ==="; }

stage "release build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIZCARD_WERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIZCARD_WERROR=ON \
  -DBIZCARD_SANITIZE=address,undefined
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure

for s in scripts/stages/*.sh; do
  [ -e "$s" ] || continue
  stage "$(basename "$s" .sh)"
  BIZCARD_ROOT="$root" BIZCARD_JOBS="$jobs" bash "$s"
done

echo
echo "all stages passed"
