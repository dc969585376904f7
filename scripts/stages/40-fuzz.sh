#!/usr/bin/env bash
# Fuzz stage: builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs each for a bounded time from its seed corpus.
#   BIZCARD_FUZZ_SECONDS  time per target (default 25)
# New inputs go to build/fuzz/corpus/<target>; the seeds in fuzz/corpus stay untouched.
# A failing input is kept as build/fuzz/artifacts/<target>/crash-*.
set -euo pipefail
root=${BIZCARD_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${BIZCARD_JOBS:-2}
seconds=${BIZCARD_FUZZ_SECONDS:-25}
build="$root/build/fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBIZCARD_FUZZ=ON -DBIZCARD_SANITIZE=address,undefined -DBIZCARD_BUILD_TESTS=OFF \
  -DBUILD_SHARED_LIBS=OFF -DBIZCARD_WERROR=ON >/dev/null
targets=()
for source in "$root"/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  targets+=("$name")
done
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts" "$root/fuzz/corpus/$name"
  log="$build/$name.log"
  if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1; then
    echo "fuzz_$name: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1)s, clean"
  else
    echo "fuzz_$name: FAILED; log $log, inputs in $artifacts"
    tail -n 40 "$log"
    failed=1
  fi
done
exit "$failed"
