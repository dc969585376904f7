#!/usr/bin/env bash
# Windows stage: cross-builds bizcard.dll, bizcard_analysis-1.dll and bizcard.exe for x86_64
# and i686 with mingw-w64 with their version resources and MSVC import libraries, checks their
# export and import tables, the import libraries and the version resources, runs the test
# suite and the examples (the host, the capture loop and the trigger loop) under Wine, runs the
# tool's test suite against bizcard.exe, and compares the dumps of a fixed set of calls and the
# trigger loop's output with those of the Linux build, byte for byte. Cross-builds the tool's decoders from Debian's source packages
# into build/deps-cache (once per source version), checks that they decode the same files to
# the same pixels as Debian's Linux libraries, and that bizcard.exe gives the same answers and
# overlays on them as the Linux tool, and the same card locator's answers (`locate --json`) on
# the samples and on a 640 x 480 frame, and the same motion measure's (`motion --json`) on
# pairs of them, byte for byte.
# Installs mingw-w64 and Wine (64- and 32-bit) when they are missing; skips, saying so, only
# when they cannot be installed.
#   BIZCARD_WINDOWS_BUILD  the folder of the stage's builds and files (default build, relative
#                          to the project): release, win64, win32, windows-dumps,
#                          windows-decoders, windows-locate, windows-motion,
#                          windows-trigger; the decoders' cache stays in build/deps-cache
set -euo pipefail
root=${BIZCARD_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${BIZCARD_JOBS:-$(nproc 2>/dev/null || echo 2)}
out=${BIZCARD_WINDOWS_BUILD:-build}
case $out in /*) ;; *) out=$root/$out ;; esac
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
  tests/windows/wine-run.sh "$out/$name/wine-prefix" "$name" "$(wine_for "$name")" "$@"
}
stop_wine() {
  for name in win64 win32; do
    if [ -d "$out/$name/wine-prefix" ]; then
      WINEPREFIX="$out/$name/wine-prefix" wineserver -k 2>/dev/null || true
    fi
  done
}
trap stop_wine EXIT

# The Linux side of the comparison: the release build of the first stage, made if missing.
release=$out/release
if [ ! -f "$release/CMakeCache.txt" ]; then
  cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIZCARD_WERROR=ON
fi
cmake --build "$release" -j "$jobs" --target bizcard_dump_corpus bizcard_tool_tests
rm -rf "$out/windows-dumps"
linux_dumps=$out/windows-dumps/linux
"$release/tests/bizcard_dump_corpus" "$linux_dumps"

# The capture trigger's example: every frame's state and the corners at ready (to a tenth of a
# pixel), from the locator and the motion measure together, as each Windows build prints them.
cmake --build "$release" -j "$jobs" --target bizcard_trigger_loop
trigger_dir=$out/windows-trigger
rm -rf "$trigger_dir"
mkdir -p "$trigger_dir"
"$release/examples/bizcard_trigger_loop" >"$trigger_dir/linux.txt"

# The decoders' check: the PNG samples and JPEGs of several encodings, made by Debian's libjpeg.
decode_dir=$out/windows-decoders
rm -rf "$decode_dir"
mkdir -p "$decode_dir/files"
cc -std=c11 -O2 -Wall -Wextra -Werror tests/windows/decode_frames.c -o "$decode_dir/decode_frames" \
  -lspng -ljpeg -lz
"$decode_dir/decode_frames" --make-jpegs "$decode_dir/files"
decode_files=("$root"/samples/*.png "$decode_dir"/files/*.jpg)
"$decode_dir/decode_frames" "${decode_files[@]}" >"$decode_dir/linux.txt"

# The answers and overlays of the Linux tool on the same files, from inside their folder.
answers() {  # answers TOOL... : one JSON line and one overlay for each of the files
  local file base
  for file in "${decode_files[@]}"; do
    base=$(basename "$file")
    "$@" in --json --overlay "$base.bmp" "$file" | sed "s|$root/||g"
  done
}
mkdir -p "$decode_dir/tool-linux"
(cd "$decode_dir/tool-linux" && answers "$release/tools/bizcard" >answers.json) || true

# The card locator's answers, corners and scores as the Linux tool prints them: on the samples
# (640 x 480 among them) and on a drawn 640 x 480 frame with a card. Its figures are doubles,
# printed to a fixed number of decimals: a build that rounds otherwise differs here.
locate_dir=$out/windows-locate
rm -rf "$locate_dir"
mkdir -p "$locate_dir/files" "$locate_dir/linux"
python3 tests/windows/make_card_frame.py "$locate_dir/files/card_640x480.pgm"
locate_files=("$root"/samples/*.png "$locate_dir/files/card_640x480.pgm")
locations() {  # locations TOOL... : one JSON line for each of the files
  local file
  for file in "${locate_files[@]}"; do
    "$@" locate --json "$file" | sed -e "s|$locate_dir/||g" -e "s|$root/||g"
  done
}
(cd "$locate_dir/linux" && locations "$release/tools/bizcard" >locate.json) || true
if [ "$(grep -c '"status":"judged"' "$locate_dir/linux/locate.json")" != "${#locate_files[@]}" ]; then
  echo "FAILED: the Linux tool does not locate on every file:"
  cat "$locate_dir/linux/locate.json"
  exit 1
fi

# The motion measure's answers and figures as the Linux tool prints them: pairs of the samples
# (a card moved, the same card again, a card laid down) and the drawn 640 x 480 frame against
# the webcam sample. Its figures are doubles too, printed to a fixed number of decimals.
motion_dir=$out/windows-motion
rm -rf "$motion_dir"
mkdir -p "$motion_dir/linux"
motion_pairs=("samples/card_moved.png samples/card.png" "samples/card_again.png samples/card.png"
  "samples/card.png samples/desk.png"
  "$locate_dir/files/card_640x480.pgm samples/webcam_480.png")
motions() {  # motions TOOL... : one JSON line for each pair
  local pair current previous
  for pair in "${motion_pairs[@]}"; do
    read -r current previous <<<"$pair"
    case $current in /*) ;; *) current=$root/$current ;; esac
    "$@" motion --json "$current" "$root/$previous" | sed -e "s|$locate_dir/||g" -e "s|$root/||g"
  done
}
(cd "$motion_dir/linux" && motions "$release/tools/bizcard" >motion.json) || true
if [ "$(grep -c '"status":"judged"' "$motion_dir/linux/motion.json")" != "${#motion_pairs[@]}" ]; then
  echo "FAILED: the Linux tool does not measure motion on every pair:"
  cat "$motion_dir/linux/motion.json"
  exit 1
fi

# The analysis DLL's name carries its ABI; its module-definition file names it.
analysis_dll=$(sed -n 's/^LIBRARY //p' src/api/bizcard_analysis.def)
declare -A triple=([win64]=x86_64 [win32]=i686)
for name in win64 win32; do
  dir=$out/$name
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
  export WINEPREFIX="$dir/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  run_wine "$name"
  junit_flags=()  # for the test command's list of skipped tests
  if [ -n "${BIZCARD_JUNIT_DIR:-}" ]; then junit_flags=(--output-junit "$BIZCARD_JUNIT_DIR/$name.xml"); fi
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure "${junit_flags[@]}"
  tests/windows/run-tool-tests.sh "$release/tests/tool/bizcard_tool_tests" \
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
      "$dir/bin/bizcard.exe" | tr -d '\r' >answers.json) || true
  if ! diff -r "$decode_dir/tool-linux" "$decode_dir/tool-$name"; then
    echo "FAILED: bizcard.exe ($name) answers or draws otherwise than the Linux tool"
    exit 1
  fi
  echo "bizcard.exe ($name): answers and overlays identical to Linux for ${#decode_files[@]} files"
  mkdir -p "$locate_dir/$name"
  (cd "$locate_dir/$name" &&
    locations "$root/tests/windows/wine-run.sh" "$WINEPREFIX" "$name" "$(wine_for "$name")" \
      "$dir/bin/bizcard.exe" | tr -d '\r' >locate.json) || true
  if ! diff "$locate_dir/linux/locate.json" "$locate_dir/$name/locate.json"; then
    echo "FAILED: bizcard.exe ($name) locates cards otherwise than the Linux tool"
    exit 1
  fi
  echo "bizcard.exe ($name): locator's JSON identical to Linux for ${#locate_files[@]} files"
  mkdir -p "$motion_dir/$name"
  (cd "$motion_dir/$name" &&
    motions "$root/tests/windows/wine-run.sh" "$WINEPREFIX" "$name" "$(wine_for "$name")" \
      "$dir/bin/bizcard.exe" | tr -d '\r' >motion.json) || true
  if ! diff "$motion_dir/linux/motion.json" "$motion_dir/$name/motion.json"; then
    echo "FAILED: bizcard.exe ($name) measures motion otherwise than the Linux tool"
    exit 1
  fi
  echo "bizcard.exe ($name): motion measure's JSON identical to Linux for ${#motion_pairs[@]} pairs"

  run_wine "$name" "$dir/bin/bizcard_dump_corpus.exe" "$out/windows-dumps/$name"
  if ! diff -r "$linux_dumps" "$out/windows-dumps/$name"; then
    echo "FAILED: $name dumps differ from the Linux build's"
    exit 1
  fi
  run_wine "$name" "$dir/bin/bizcard_trigger_loop.exe" | tr -d '\r' >"$trigger_dir/$name.txt"
  if ! diff "$trigger_dir/linux.txt" "$trigger_dir/$name.txt"; then
    echo "FAILED: trigger_loop.exe ($name) gives other states or corners than the Linux build"
    exit 1
  fi
  echo "trigger_loop.exe ($name): states and corners identical to Linux"
  unset WINEPREFIX
done

count=$(find "$linux_dumps" -type f | wc -l)
echo "dumps identical on Linux, win64 and win32: $count files"
