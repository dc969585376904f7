#!/usr/bin/env bash
# Cross-builds the tool's decoders for Windows from Debian's source packages, into a cache
# folder keyed by the source version, so that a run rebuilds them only when Debian's change:
#   build-decoders.sh CACHE TRIPLE        (TRIPLE: x86_64-w64-mingw32 or i686-w64-mingw32)
# Each package lands in CACHE/<package>-<version>-<triple>/ (include/, lib/, the licence in
# share/doc/). Prints the CMAKE_PREFIX_PATH that finds them all, the progress goes to stderr. zlib comes
# from Debian's libz-mingw-w64-dev. The static libraries only: the tool ships as one file.
set -euo pipefail
cache=$1
triple=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${BIZCARD_JOBS:-$(nproc 2>/dev/null || echo 2)}
case $triple in
  x86_64-w64-mingw32) toolchain=$root/cmake/toolchain-mingw-x86_64.cmake ;;
  i686-w64-mingw32) toolchain=$root/cmake/toolchain-mingw-i686.cmake ;;
  *) echo "unknown target $triple" >&2; exit 2 ;;
esac
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

# The options that make each library as Debian's Linux package has it, less what the tool
# does not use (the shared libraries (libspng builds its DLL regardless; it is dropped), the programs, the TurboJPEG API). libjpeg-turbo's SIMD
# code needs nasm and decodes to the same pixels as its C code with the default (slow,
# exact) DCT, which is what the tool asks for; libspng's SSE unfiltering does not compile
# for i686 with this gcc and is exact integer arithmetic like its C code, so both are off.
declare -A options=(
  [libspng]="-DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF -DENABLE_OPT=OFF"
  [libjpeg-turbo]="-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    -DWITH_JPEG8=OFF -DWITH_JPEG7=OFF -DWITH_ARITH_DEC=ON -DWITH_ARITH_ENC=ON"
)
prefixes=()
for package in libspng libjpeg-turbo; do
  version=$(apt-cache showsrc "$package" | awk '/^Version:/ { print $2; exit }')
  if [ -z "$version" ]; then
    echo "no source package $package: is there a deb-src entry (scripts/install-deps.sh)?" >&2
    exit 1
  fi
  dest=$cache/$package-${version//:/_}-$triple
  prefixes+=("$dest")
  if [ -f "$dest/.complete" ]; then
    echo "$package $version for $triple: cached in $dest" >&2
    continue
  fi
  echo "$package $version for $triple: building into $dest" >&2
  work=$cache/work-$package-$triple
  rm -rf "$work" "$dest"
  mkdir -p "$work"
  (cd "$work" && apt-get source -q --only-source "$package=$version" >/dev/null 2>&1) || {
    echo "apt-get source $package=$version failed" >&2
    exit 1
  }
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  # shellcheck disable=SC2086  # the options are words
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$dest" \
    -DCMAKE_INSTALL_LIBDIR="$dest/lib" -DCMAKE_CROSSCOMPILING_EMULATOR= ${options[$package]} \
    >"$work/configure.log" 2>&1 || { tail -n 30 "$work/configure.log" >&2; exit 1; }
  cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log" >&2; exit 1; }
  cmake --install "$work/build" >"$work/install.log" 2>&1 ||
    { tail -n 30 "$work/install.log" >&2; exit 1; }
  # libspng's build needs its DLL target; only the archive is kept.
  # libjpeg-turbo's programs are not needed either.
  rm -rf "${dest:?}/bin" "$dest"/lib/*.dll "$dest"/lib/*.dll.a
  mkdir -p "$dest/share/doc/$package"
  cp "$src/debian/copyright" "$dest/share/doc/$package/copyright"
  echo "$version" >"$dest/.complete"
  rm -rf "$work"
done
(IFS=';'; echo "${prefixes[*]}")
