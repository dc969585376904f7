#!/usr/bin/env bash
# Unpacks each release bundle of scripts/package.sh into an empty folder and uses it:
#   check-bundles.sh BUNDLES WORK
# Every bundle: its SHA256SUMS hold for every file. Linux: a consumer built through the bundled
# CMake package and another through pkg-config, both run, and the bundled tool answers for a
# sample. Windows (win64, win32): the bundle holds what a Windows build needs, with the version
# resources and the MSVC import libraries as the build's tests want them, the licences of what
# is linked in, a consumer compiled with mingw against the bundled headers and .dll.a runs
# under Wine beside the bundled DLLs, and the bundled bizcard.exe, which needs only system
# DLLs, answers for a sample under Wine.
set -euo pipefail
bundles=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(bizcard VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
consumer=$root/tests/windows/bundle_consumer.c
fail() { echo "FAILED: $*"; exit 1; }

unpack() {  # unpack ARCHIVE NAME: into a fresh WORK/NAME, prints the bundle's folder
  rm -rf "${work:?}/$2"
  mkdir -p "$work/$2"
  (cd "$work/$2" && cmake -E tar xf "$1")
  local dir=$work/$2/bizcard-$version-$2
  [ -d "$dir" ] || fail "$1 does not unpack into bizcard-$version-$2/"
  (cd "$dir" && sha256sum --quiet -c SHA256SUMS) || fail "$1: checksums"
  local listed present
  listed=$(cd "$dir" && awk '{ print $2 }' SHA256SUMS | LC_ALL=C sort)
  present=$(cd "$dir" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
  [ "$listed" = "$present" ] || fail "$1: SHA256SUMS does not list exactly the files"
  echo "$dir"
}

# Linux.
dir=$(unpack "$bundles/bizcard-$version-linux-x86_64.tar.gz" linux-x86_64)
mkdir -p "$work/cmake-consumer"
cp "$consumer" "$work/cmake-consumer/"
cat >"$work/cmake-consumer/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(bizcard $version EXACT CONFIG REQUIRED)
add_executable(consumer bundle_consumer.c)
target_link_libraries(consumer PRIVATE bizcard::bizcard bizcard::analysis)
CMAKE
cmake -S "$work/cmake-consumer" -B "$work/cmake-consumer/build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$dir" >"$work/cmake-consumer.log" || fail "CMake package consumer"
cmake --build "$work/cmake-consumer/build" >>"$work/cmake-consumer.log" ||
  fail "CMake package consumer build"
"$work/cmake-consumer/build/consumer" "$version" || fail "CMake package consumer run"
# pkg-config guesses the prefix from where the .pc files lie.
pc="pkg-config --define-prefix"
flags=$(PKG_CONFIG_PATH="$dir/lib/pkgconfig" $pc --cflags --libs bizcard bizcard-analysis)
case $flags in *"$dir"*) ;; *) fail "pkg-config does not point into the bundle: $flags" ;; esac
# shellcheck disable=SC2086  # the flags are words
cc -std=c11 "$consumer" -o "$work/pc-consumer" $flags || fail "pkg-config consumer build"
LD_LIBRARY_PATH="$dir/lib" "$work/pc-consumer" "$version" || fail "pkg-config consumer run"
answer=$("$dir/bin/bizcard" in "$root/samples/card.png") || fail "bundled tool"
echo "linux tool: $answer"
[ "$answer" = "$root/samples/card.png: 1 (card present)" ] || fail "bundled tool's answer"

# Windows.
declare -A triple=([win64]=x86_64 [win32]=i686)
declare -A coff=([win64]=x86_64 [win32]=i386)
exports() {  # exports NAME: the names of NAME.def, comma-separated
  local def=$root/src/bizcard.def
  [ "$1" = bizcard ] || def=$root/src/api/bizcard_analysis.def
  sed -n 's/^  \([A-Za-z_]*\)$/\1/p' "$def" | paste -sd,
}
declare -A wine=([win64]=/usr/lib/wine/wine64 [win32]=/usr/lib/wine/wine)
# The analysis DLL carries its ABI in its name (bizcard_analysis-1.dll); its import libraries
# keep the plain one.
declare -A dll_of=([bizcard]=bizcard.dll
  [bizcard_analysis]=$(sed -n 's/^LIBRARY //p' "$root/src/api/bizcard_analysis.def"))
for name in win64 win32; do
  dir=$(unpack "$bundles/bizcard-$version-$name.zip" "$name")
  for f in bin/bizcard.dll "bin/${dll_of[bizcard_analysis]}" bin/bizcard.exe lib/bizcard.lib \
    lib/bizcard_analysis.lib \
    lib/libbizcard.dll.a lib/libbizcard_analysis.dll.a include/bizcard.h \
    include/bizcard_analysis.h README LICENSE THIRD-PARTY-NOTICES; do
    [ -s "$dir/$f" ] || fail "$name bundle has no $f"
  done
  for lib in bizcard bizcard_analysis; do
    dll=${dll_of[$lib]}
    cmake -DREADOBJ="$(command -v llvm-readobj)" -DBINARY="$dir/bin/$dll" -DVERSION="$version" \
      -DTYPE=2 -P "$root/tests/windows/check_version.cmake" || fail "$name $dll version"
    cmake -DREADOBJ="$(command -v llvm-readobj)" -DLIB="$dir/lib/$lib.lib" -DDLL="$dll" \
      -DARCH="${coff[$name]}" -DEXPORTS="$(exports "$lib")" \
      -P "$root/tests/windows/check_import_lib.cmake" || fail "$name $lib.lib"
  done
  cmake -DREADOBJ="$(command -v llvm-readobj)" -DBINARY="$dir/bin/bizcard.exe" -DVERSION="$version" \
    -DTYPE=1 -P "$root/tests/windows/check_version.cmake" || fail "$name bizcard.exe version"
  cmake -DBINARY="$dir/bin/bizcard.exe" -DOBJDUMP="${triple[$name]}-w64-mingw32-objdump" -DEXPORTS= \
    -P "$root/tests/windows/check_pe.cmake" || fail "$name bizcard.exe imports"
  for linked in libspng libjpeg-turbo libz-mingw-w64 libstb-dev mingw-w64-common; do
    grep -q "^$linked " "$dir/THIRD-PARTY-NOTICES" || fail "$name notices do not cover $linked"
  done
  "${triple[$name]}-w64-mingw32-gcc-posix" -std=c11 -Wall -Wextra -Werror -I"$dir/include" \
    "$consumer" -o "$dir/bin/consumer.exe" -L"$dir/lib" -lbizcard -lbizcard_analysis ||
    fail "$name consumer build"
  "$root/tests/windows/wine-run.sh" "$work/wine-prefix-$name" "$name" "${wine[$name]}" \
    "$dir/bin/consumer.exe" "$version" || fail "$name consumer run under Wine"
  answer=$(cd "$root/samples" && "$root/tests/windows/wine-run.sh" "$work/wine-prefix-$name" \
    "$name" "${wine[$name]}" "$dir/bin/bizcard.exe" in card.png) || fail "$name bizcard.exe"
  echo "$name bizcard.exe: $answer"
  [ "$answer" = $'card.png: 1 (card present)\r' ] || fail "$name bizcard.exe's answer"
done
echo "bundles usable: linux-x86_64, win64, win32 ($version)"
