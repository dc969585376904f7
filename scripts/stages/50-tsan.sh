#!/usr/bin/env bash
# ThreadSanitizer stage: sixteen threads calling the exports at once must agree with serial
# calls and show no data race; then the rest of the suite under the same sanitizer.
set -euo pipefail
root=${BIZCARD_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${BIZCARD_JOBS:-2}
build="$root/build/tsan"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBIZCARD_SANITIZE=thread -DBIZCARD_WERROR=ON -DBUILD_SHARED_LIBS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target bizcard_concurrency_tests bizcard_tests

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# The sanitizer's fixed memory layout clashes with wide address randomisation on some
# kernels; run without it when setarch can turn it off.
run=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
"${run[@]}" "$build/tests/bizcard_concurrency_tests"
"${run[@]}" "$build/tests/bizcard_tests"
