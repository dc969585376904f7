#!/usr/bin/env bash
# Formatting of every C and C++ source and static analysis of the library, the tool and the
# Python binding: clang-format must have nothing to change, clang-tidy's common checks
# (.clang-tidy) must find nothing, in the sources or in the project's headers they include.
set -euo pipefail
cd "${BIZCARD_ROOT:-$(dirname "$0")/../..}"
jobs=${BIZCARD_JOBS:-$(nproc 2>/dev/null || echo 2)}

mapfile -t sources < <(find src include tools eval tests bench fuzz examples python/src \
  -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)
clang-format --dry-run -Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files clean"

# The library and the tool from the compile database; the binding, which pip builds, with
# the flags pybind11 and Python need.
cmake -S . -B build/lint -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBIZCARD_BUILD_TESTS=OFF \
  > /dev/null
headers='.*/(src|tools|eval|python/src)/.*'  # the public headers are C, and say NULL
tidied=("src/" "tools/" "eval/")
status=0
report=$(run-clang-tidy -quiet -p build/lint -j "$jobs" -header-filter="$headers" \
  "${tidied[@]/#/$PWD/}" 2>&1) || status=$?
read -r -a python_flags <<<"$(/usr/bin/python3-config --includes)"
binding=$(clang-tidy --quiet --header-filter="$headers" python/src/core_module.cpp -- \
  -std=c++20 -Iinclude "${python_flags[@]}" -DBIZCARD_ANALYSIS_STATIC 2>&1) || status=$?
grep -v -e "warnings generated" -e "^clang-tidy" -e "^Enabled checks" -e "^\s*$" \
  <<<"$report"$'\n'"$binding" || true
if ((status)); then
  echo "clang-tidy: findings above"
  exit "$status"
fi
echo "clang-tidy: ${tidied[*]} and python/src clean"
