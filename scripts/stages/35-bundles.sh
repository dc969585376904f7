#!/usr/bin/env bash
# Release bundles stage: makes the win64, win32 and linux-x86_64 bundles with
# scripts/package.sh on this checkout, then unpacks each into an empty folder and uses it
# (tests/windows/check-bundles.sh). Needs what the Windows stage installs (mingw-w64, llvm,
# Wine); skips, saying so, when they are missing.
set -euo pipefail
root=${BIZCARD_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
export BIZCARD_JOBS=${BIZCARD_JOBS:-$(nproc 2>/dev/null || echo 2)}
cd "$root"

for tool in x86_64-w64-mingw32-gcc-posix i686-w64-mingw32-gcc-posix llvm-dlltool llvm-readobj \
  /usr/lib/wine/wine64 /usr/lib/wine/wine; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: release bundles, $tool is missing (the Windows stage installs it)"
    exit 77
  fi
done

check=build/bundle-check
stop_wine() {
  for name in win64 win32; do
    if [ -d "$check/wine-prefix-$name" ]; then
      WINEPREFIX="$root/$check/wine-prefix-$name" wineserver -k 2>/dev/null || true
    fi
  done
}
trap stop_wine EXIT

rm -rf build/packages "$check"
scripts/package.sh build/packages
tests/windows/check-bundles.sh build/packages "$check"
