#!/usr/bin/env bash
# Makes the release bundles, from a clean checkout, in one command:
#   scripts/package.sh [OUT]      (default build/packages; builds in $BIZCARD_PACKAGE_WORK,
#                                  default build/package-work)
#   OUT/bizcard-<version>-win64.zip, -win32.zip: bin/ (the DLLs and bizcard.exe), lib/ (the
#     MSVC .lib and the mingw .dll.a import libraries, the .def files), include/, examples/,
#     samples/, README.txt, LICENSE.txt, THIRD-PARTY-NOTICES.txt, SHA256SUMS; every text file
#     with CR LF line ends
#   OUT/bizcard-<version>-linux-x86_64.tar.gz: the installed tree of a release build: lib/
#     (shared and static libraries, CMake package, relocatable pkg-config files), include/,
#     bin/bizcard, share/, with examples/, samples/, README and SHA256SUMS
# Each bundle's README is its own, in packaging/.
# The Windows bundles need mingw-w64, llvm (llvm-dlltool) and libz-mingw-w64-dev, and the
# tool's decoders cross-built from Debian's source packages (tests/windows/build-decoders.sh,
# cached in $BIZCARD_DEPS_CACHE, default build/deps-cache).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${BIZCARD_JOBS:-$(nproc 2>/dev/null || echo 2)}
out=${1:-$root/build/packages}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$root"
version=$(sed -n 's/^project(bizcard VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
work=${BIZCARD_PACKAGE_WORK:-$root/build/package-work}
rm -rf "$work"
mkdir -p "$work"

checksums() {  # checksums DIR: SHA256SUMS of every file under DIR, relative names
  local sums
  sums=$(cd "$1" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort |
    xargs -d '\n' sha256sum)
  printf '%s\n' "$sums" >"$1/SHA256SUMS"
}

# What every bundle carries besides the build: the examples and samples its README names.
bundle_extras() {  # bundle_extras DIR
  mkdir -p "$1/examples" "$1/samples"
  cp examples/host.c examples/capture_loop.c "$1/examples/"
  cp samples/*.png samples/put_down.y4m samples/labels.tsv "$1/samples/"
}

# Linux: the release build installed into a staging tree, with the static libbizcard.a of a
# second, static build beside the shared libraries. The pkg-config files find the prefix from
# where they lie, so that the tree works wherever it is unpacked.
linux=bizcard-$version-linux-x86_64
stage=$work/stage/$linux
{
  cmake -S . -B "$work/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIZCARD_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_INSTALL_LIBDIR=lib -DBIZCARD_PC_RELOCATABLE=ON
  cmake --build "$work/linux" -j "$jobs"
  cmake -S . -B "$work/linux-static" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DBIZCARD_BUILD_TESTS=OFF -DBIZCARD_BUILD_TOOLS=OFF
  cmake --build "$work/linux-static" -j "$jobs" --target bizcard
  cmake --install "$work/linux" --prefix "$stage"
} >"$work/linux.log"
cp "$work/linux-static/libbizcard.a" "$stage/lib/"
cp packaging/linux/README "$stage/README"
bundle_extras "$stage"
checksums "$stage"
tar -C "$work/stage" --owner=0 --group=0 -czf "$out/$linux.tar.gz" "$linux"
echo "$out/$linux.tar.gz"

# Windows: the cross-built DLLs with both kinds of import library, and bizcard.exe.
# The zips' text files end their lines in CR LF, as Windows editors and tools expect; files of
# these kinds are binary and left as they are.
binary_kinds='dll|exe|lib|a|png|y4m'
crlf() {  # crlf DIR: CR LF line ends in every text file under DIR
  find "$1" -type f -regextype posix-extended ! -regex ".*\.($binary_kinds)" -print0 |
    xargs -0 sed -i 's/\r*$/\r/'
}
notice() {  # notice TITLE COPYRIGHT-FILE: one licence of THIRD-PARTY-NOTICES
  echo
  echo "================================================================"
  echo "$1:"
  echo "================================================================"
  cat "$2"
}
declare -A triple=([win64]=x86_64 [win32]=i686)
# The analysis DLL's name carries its ABI; its module-definition file names it. Its import
# libraries keep the plain name.
analysis_dll=$(sed -n 's/^LIBRARY //p' src/api/bizcard_analysis.def)
cache=${BIZCARD_DEPS_CACHE:-$root/build/deps-cache}
for name in win64 win32; do
  build=$work/$name
  mingw=${triple[$name]}-w64-mingw32
  prefixes=$(tests/windows/build-decoders.sh "$cache" "$mingw")
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIZCARD_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-${triple[$name]}.cmake" \
    -DBIZCARD_DECODER_PREFIXES="$prefixes" -DCMAKE_INSTALL_LIBDIR=lib >"$work/$name.log"
  cmake --build "$build" -j "$jobs" >>"$work/$name.log"
  installed=$work/installed-$name
  cmake --install "$build" --prefix "$installed" >>"$work/$name.log"
  bundle=bizcard-$version-$name
  dir=$work/stage/$bundle
  mkdir -p "$dir/bin" "$dir/lib" "$dir/include"
  cp "$installed"/bin/bizcard.dll "$installed/bin/$analysis_dll" "$installed"/bin/bizcard.exe \
    "$dir/bin/"
  # The symbol tables are for debugging the build (4.1 MB of the 4.5 MB); the export tables
  # and the version resources stay.
  "$mingw-strip" "$dir"/bin/*.dll "$dir"/bin/*.exe
  cp "$installed"/lib/bizcard.lib "$installed"/lib/bizcard_analysis.lib \
    "$installed"/lib/libbizcard.dll.a "$installed"/lib/libbizcard_analysis.dll.a "$dir/lib/"
  cp src/bizcard.def src/api/bizcard_analysis.def "$dir/lib/"
  cp "$installed"/include/*.h "$dir/include/"
  cp packaging/windows/README.txt "$dir/README.txt"
  cp LICENSE "$dir/LICENSE.txt"
  bundle_extras "$dir"
  # What is linked in besides the project's code: in every binary the compiler's runtime
  # (libgcc, libstdc++, winpthreads) and the mingw-w64 start-up code; in bizcard.exe also the
  # decoders, zlib and stb_image_write.
  {
    echo "Third-party software linked into the binaries of this bundle ($name)"
    echo "bizcard.dll, $analysis_dll and bizcard.exe: the mingw-w64 runtime."
    echo "bizcard.exe only: libspng, libjpeg-turbo, zlib, stb_image_write."
    for doc in gcc-mingw-w64-base "gcc-mingw-w64-${triple[$name]/_/-}-posix-runtime" \
      mingw-w64-common; do
      notice "$doc (Debian package), /usr/share/doc/$doc/copyright" "/usr/share/doc/$doc/copyright"
    done
    IFS=';' read -r -a prefix_list <<<"$prefixes"
    for p in "${prefix_list[@]}"; do
      package=$(basename "$(dirname "$(find "$p/share/doc" -name copyright | head -n 1)")")
      notice "$package $(cat "$p/.complete") (Debian source package, debian/copyright)" \
        "$p/share/doc/$package/copyright"
    done
    for doc in libz-mingw-w64 libstb-dev; do
      notice "$doc (Debian package), /usr/share/doc/$doc/copyright" "/usr/share/doc/$doc/copyright"
    done
  } >"$dir/THIRD-PARTY-NOTICES.txt"
  crlf "$dir"
  checksums "$dir"
  sed -i 's/$/\r/' "$dir/SHA256SUMS"
  rm -f "$out/$bundle.zip"
  (cd "$work/stage" && cmake -E tar cf "$out/$bundle.zip" --format=zip "$bundle")
  echo "$out/$bundle.zip"
done
