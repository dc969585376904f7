#!/usr/bin/env bash
# The whole test suite: installs what is missing, then runs every stage in turn.
#   1. release build, warnings as errors, all tests
#   2. AddressSanitizer + UndefinedBehaviorSanitizer build, all tests
#   3. every further stage in scripts/stages/, in name order
# Stops at the first failing stage. A stage that cannot run here says why and exits 77 (the
# code Automake and Meson give a skipped test); the summary at the end lists those stages
# and every ctest test that was skipped, with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
# Exit status of a stage that skips itself.
readonly skip_status=77
# The JUnit files of every ctest run, for the summary's skipped tests.
junit="$root/build/junit"
rm -rf "$junit"
mkdir -p "$junit"
skipped_stages=()

# Chromium for the reports' browser test; the main job (run-samples.sh) does without it.
scripts/install-deps.sh chromium

stage() { echo; echo "=== stage: $* ==="; }

stage "release build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIZCARD_WERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure --output-junit "$junit/release.xml"

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIZCARD_WERROR=ON \
  -DBIZCARD_SANITIZE=address,undefined
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure --output-junit "$junit/asan.xml"

for s in scripts/stages/*.sh; do
  [ -e "$s" ] || continue
  name=$(basename "$s" .sh)
  stage "$name"
  status=0
  BIZCARD_ROOT="$root" BIZCARD_JOBS="$jobs" BIZCARD_JUNIT_DIR="$junit" bash "$s" || status=$?
  if ((status == skip_status)); then
    skipped_stages+=("$name")
  elif ((status != 0)); then
    echo "stage $name failed (exit status $status)"
    exit "$status"
  fi
done

echo
if ((${#skipped_stages[@]})); then
  echo "every stage that ran passed; skipped: ${skipped_stages[*]} (the reasons are above)"
else
  echo "all stages passed"
fi
echo "skipped tests:"
python3 scripts/skipped-tests.py "$junit"/*.xml
