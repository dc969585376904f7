#!/usr/bin/env bash
# Windows stage: cross-builds bizcard.dll, bizcard_analysis-1.dll and bizcard.exe for x86_64
# and i686 with mingw-w64 with their version resources and MSVC import libraries, checks their
# export and import tables, the import libraries and the version resources, runs the test
# suite and the examples (the host and the capture loop) under Wine, runs the tool's test
# suite against bizcard.exe, and compares the dumps of a fixed set of calls with those of the
# Linux build, byte for byte. Cross-builds the tool's decoders from Debian's source packages
# into build/deps-cache (once per source version), checks that they decode the same files to
# the same pixels as Debian's Linux libraries, and that bizcard.exe gives the same answers and
# overlays on them as the Linux tool.
# Installs mingw-w64 and Wine (64- and 32-bit) when they are missing; skips, saying so, only
# when they cannot be installed.
set -euo pipefail
root=${BIZCARD_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${BIZCARD_JOBS:-$(nproc 2>/dev/null || echo 2)}
cd "$root"

# llvm and lld: the MSVC import libraries (llvm-dlltool), the checks of them and of the version
# resources (llvm-readobj), and the MSVC-style consumer (clang, lld-link).
packages=(mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest
  wine wine64 wine32:i386 llvm lld clang libz-mingw-w64-dev)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
  if ! {
    { dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386; } &&
      scripts/apt-get.sh update -q &&
      scripts/apt-get.sh install -y -q --no-install-recommends "${missing[@]}" </dev/null
  }; then
    echo "SKIPPED: Windows stage, cannot install ${missing[*]}"
    exit 77
  fi
fi

wine_for() { if [ "$1" = win64 ]; then echo /usr/lib/wine/wine64; else echo /usr/lib/wine/wine; fi; }
run_wine() {  # run_wine NAME PROGRAM [ARGS...]
  local name=$1
  shift
  tests/windows/wine-run.sh "$root/build/$name/wine-prefix" "$name" "$(wine_for "$name")" "$@"
}
stop_wine() {
  for name in win64 win32; do
    if [ -d "build/$name/wine-prefix" ]; then
      WINEPREFIX="$root/build/$name/wine-prefix" wineserver -k 2>/dev/null || true
    fi
  done
}
trap stop_wine EXIT

# The Linux side of the comparison: the release build of the first stage, made if missing.
if [ ! -f build/release/CMakeCache.txt ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIZCARD_WERROR=ON
fi
cmake --build build/release -j "$jobs" --target bizcard_dump_corpus bizcard_tool_tests
rm -rf build/windows-dumps
linux_dumps=build/windows-dumps/linux
build/release/tests/bizcard_dump_corpus "$linux_dumps"

# The decoders' check: the PNG samples and JPEGs of several encodings, made by Debian's libjpeg.
decode_dir=build/windows-decoders
rm -rf "$decode_dir"
mkdir -p "$decode_dir/files"
cc -std=c11 -O2 -Wall -Wextra -Werror tests/windows/decode_frames.c -o "$decode_dir/decode_frames" \
  -lspng -ljpeg -lz
"$decode_dir/decode_frames" --make-jpegs "$decode_dir/files"
decode_files=(samples/*.png "$decode_dir"/files/*.jpg)
"$decode_dir/decode_frames" "${decode_files[@]}" >"$decode_dir/linux.txt"

# The answers and overlays of the Linux tool on the same files, from inside their folder.
answers() {  # answers TOOL... : one JSON line and one overlay for each of the files
  local file base
  for file in "${decode_files[@]}"; do
    base=$(basename "$file")
    "$@" in --json --overlay "$base.bmp" "$root/$file" | sed "s|$root/||g"
  done
}
mkdir -p "$decode_dir/tool-linux"
(cd "$decode_dir/tool-linux" && answers "$root/build/release/tools/bizcard" >answers.json) || true

# The analysis DLL's name carries its ABI; its module-definition file names it.
analysis_dll=$(sed -n 's/^LIBRARY //p' src/api/bizcard_analysis.def)
declare -A triple=([win64]=x86_64 [win32]=i686)
for name in win64 win32; do
  dir=build/$name
  echo "--- $name (${triple[$name]}) ---"
  mingw=${triple[$name]}-w64-mingw32
  start=$SECONDS
  prefixes=$(tests/windows/build-decoders.sh build/deps-cache "$mingw")
  echo "decoders for $mingw ready in $((SECONDS - start)) s"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIZCARD_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-${triple[$name]}.cmake" \
    -DBIZCARD_DECODER_PREFIXES="$prefixes"
  cmake --build "$dir" -j "$jobs"
  for binary in bizcard.dll "$analysis_dll" bizcard.exe; do
    echo "$binary:"
    "$mingw-objdump" -p "$dir/bin/$binary" |
      sed -n -e '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' -e '/DLL Name:/p'
  done

  # A fresh prefix of the build's own, initialised once before the tests start.
  export WINEPREFIX="$root/$dir/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  run_wine "$name"
  junit_flags=()  # for the test command's list of skipped tests
  if [ -n "${BIZCARD_JUNIT_DIR:-}" ]; then junit_flags=(--output-junit "$BIZCARD_JUNIT_DIR/$name.xml"); fi
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure "${junit_flags[@]}"
  tests/windows/run-tool-tests.sh build/release/tests/tool/bizcard_tool_tests \
    "$dir/bin/bizcard.exe" "$(wine_for "$name")" "$WINEPREFIX" "$jobs"

  IFS=';' read -r -a prefix_list <<<"$prefixes"
  decoder_flags=(-DSPNG_STATIC)
  decoder_libs=()
  for p in "${prefix_list[@]}"; do
    decoder_flags+=("-I$p/include")
    decoder_libs+=("$p"/lib/lib*.a)
  done
  "$mingw-gcc-posix" -std=c11 -O2 -Wall -Wextra -Werror "${decoder_flags[@]}" \
    tests/windows/decode_frames.c -o "$decode_dir/decode_frames-$name.exe" -static \
    "${decoder_libs[@]}" -lz
  run_wine "$name" "$decode_dir/decode_frames-$name.exe" "${decode_files[@]}" |
    tr -d '\r' >"$decode_dir/$name.txt"
  if ! diff "$decode_dir/linux.txt" "$decode_dir/$name.txt"; then
    echo "FAILED: the $name decoders give other pixels than Debian's Linux libraries"
    exit 1
  fi
  echo "decoders: $name pixels identical to Linux for ${#decode_files[@]} files"
  mkdir -p "$decode_dir/tool-$name"
  (cd "$decode_dir/tool-$name" &&
    answers "$root/tests/windows/wine-run.sh" "$WINEPREFIX" "$name" "$(wine_for "$name")" \
      "$root/$dir/bin/bizcard.exe" | tr -d '\r' >answers.json) || true
  if ! diff -r "$decode_dir/tool-linux" "$decode_dir/tool-$name"; then
    echo "FAILED: bizcard.exe ($name) answers or draws otherwise than the Linux tool"
    exit 1
  fi
  echo "bizcard.exe ($name): answers and overlays identical to Linux for ${#decode_files[@]} files"

  run_wine "$name" "$dir/bin/bizcard_dump_corpus.exe" "build/windows-dumps/$name"
  if ! diff -r "$linux_dumps" "build/windows-dumps/$name"; then
    echo "FAILED: $name dumps differ from the Linux build's"
    exit 1
  fi
  unset WINEPREFIX
done

count=$(find "$linux_dumps" -type f | wc -l)
echo "dumps identical on Linux, win64 and win32: $count files"
