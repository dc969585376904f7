#!/usr/bin/env bash
# The main job: builds the library and its example host, and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$(nproc 2>/dev/null || echo 2)" --target bizcard_host
mkdir -p build/run && cd build/run
../release/examples/bizcard_host
echo "(diagnostic bitmaps written to build/run/)"
