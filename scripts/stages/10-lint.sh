#!/usr/bin/env bash
# Formatting of every C and C++ source and static analysis of the library: clang-format must
# have nothing to change, clang-tidy's common checks (.clang-tidy) must find nothing.
set -euo pipefail
cd "${BIZCARD_ROOT:-$(dirname "$0")/../..}"

mapfile -t library < <(find src include tools tests bench fuzz examples \
  -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)
clang-format --dry-run -Werror "${library[@]}"
echo "clang-format: ${#library[@]} files clean"

cmake -S . -B build/lint -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBIZCARD_BUILD_TESTS=OFF \
  > /dev/null
mapfile -t units < <(find src -name '*.cpp' | sort)
status=0
report=$(clang-tidy -p build/lint --quiet "${units[@]}" 2>&1) || status=$?
grep -v "warnings generated" <<<"$report" || true
if ((status)); then
  echo "clang-tidy: findings above"
  exit "$status"
fi
echo "clang-tidy: ${#units[@]} files clean"
