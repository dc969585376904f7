#!/usr/bin/env bash
# Unpacks each release bundle of scripts/package.sh into an empty folder and uses it:
#   check-bundles.sh BUNDLES WORK
# Every bundle: its SHA256SUMS hold for every file; its README names only what is in it, and
# its examples of the tool give the output shown, run on the bundled samples, which are the
# repository's. Linux: a consumer built through the bundled CMake package and another through
# plain pkg-config (whose files must find the bundle where it was unpacked), both run; the
# README's pkg-config recipe builds and runs the bundled examples as it stands, and the
# bundled tool answers for a sample. Windows (win64, win32): every text file has CR LF line
# ends; the bundle holds what a Windows build needs, with the version resources and the MSVC
# import libraries as the build's tests want them, the licences of what is linked in, a
# consumer and the bundled examples compiled with mingw against the bundled headers and
# .dll.a run under Wine beside the bundled DLLs, and the bundled bizcard.exe, which needs only
# system DLLs, answers for a sample under Wine.
set -euo pipefail
bundles=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(bizcard VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
consumer=$root/tests/windows/bundle_consumer.c
fail() { echo "FAILED: $*"; exit 1; }
# What the Windows bundles carry as binary files; every other file is text.
binary_kinds='dll|exe|lib|a|png|y4m'

unpack() {  # unpack ARCHIVE NAME: into a fresh WORK/NAME, prints the bundle's folder
  rm -rf "${work:?}/$2"
  mkdir -p "$work/$2"
  (cd "$work/$2" && cmake -E tar xf "$1")
  local dir=$work/$2/bizcard-$version-$2
  [ -d "$dir" ] || fail "$1 does not unpack into bizcard-$version-$2/"
  (cd "$dir" && sha256sum --quiet -c SHA256SUMS) || fail "$1: checksums"
  local listed present
  listed=$(cd "$dir" && tr -d '\r' <SHA256SUMS | awk '{ print $2 }' | LC_ALL=C sort)
  present=$(cd "$dir" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
  [ "$listed" = "$present" ] || fail "$1: SHA256SUMS does not list exactly the files"
  echo "$dir"
}

# The bundled examples and samples are the repository's (text files up to their line ends).
same_as_sources() {  # same_as_sources DIR
  local f
  for f in "$1"/examples/* "$1"/samples/*; do
    [ -e "$f" ] || fail "$1 has no examples or samples"
    if [[ $f =~ \.($binary_kinds)$ ]]; then
      cmp -s "$f" "$root/${f#"$1"/}" || fail "${f#"$1"/} differs from the repository's"
    else
      tr -d '\r' <"$f" | cmp -s - "$root/${f#"$1"/}" || fail "${f#"$1"/} differs from the repository's"
    fi
  done
}

# Every path the README names under bin, lib, include, examples, samples or share, with / or
# \, is in the bundle.
readme_paths() {  # readme_paths DIR README
  local path missing=()
  while read -r path; do
    path=${path//\\//}
    [ -e "$1/$path" ] || missing+=("$path")
  done < <(tr -d '\r' <"$1/$2" |
    grep -oP '(?<![\w/\\.$-])(bin|lib|include|examples|samples|share)(?:[/\\][\w.+-]*)+' |
    sed 's/\.$//' | sort -u)
  ((${#missing[@]} == 0)) || fail "$2 names what the bundle lacks: ${missing[*]}"
}

# The README's examples of the tool: an indented line with the prompt and the command, then
# the output, indented alike, up to a blank line. Run from the bundle's folder, each must
# print exactly that.
readme_examples() {  # readme_examples DIR README PROMPT TOOL RUNNER...: RUNNER... runs TOOL
  local dir=$1 readme=$2 prompt=$3 tool=$4 examples f words got count=0
  shift 4
  examples=$work/examples-$(basename "$dir")
  rm -rf "$examples"
  mkdir -p "$examples"
  tr -d '\r' <"$dir/$readme" | awk -v prompt="  $prompt " -v out="$examples" '
    index($0, prompt) == 1 {
      n++; on = 1
      print substr($0, length(prompt) + 1) >(out "/" n ".cmd")
      printf "" >(out "/" n ".want")
      next
    }
    /^$/ { on = 0 }
    on { print substr($0, 3) >(out "/" n ".want") }'
  for f in "$examples"/*.cmd; do
    [ -e "$f" ] || break
    read -r -a words <"$f"
    [ "${words[0]}" = "$tool" ] || fail "$readme: an example runs ${words[0]}, not $tool"
    got=$(cd "$dir" && { "$@" "${words[@]:1}" 2>&1 || true; } | tr -d '\r')
    [ "$got" = "$(cat "${f%.cmd}.want")" ] || fail "$readme: '${words[*]}' printed:
$got"
    count=$((count + 1))
  done
  ((count > 0)) || fail "$readme shows no example of $tool"
  echo "$(basename "$dir")/$readme: $count examples of $tool as shown"
}

# Linux.
dir=$(unpack "$bundles/bizcard-$version-linux-x86_64.tar.gz" linux-x86_64)
[ -s "$dir/README" ] || fail "the Linux bundle has no README"
readme_paths "$dir" README
same_as_sources "$dir"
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
# Plain pkg-config with only the bundle's .pc files in sight: they find the bundle from where
# they lie, not from where it was packaged.
pc() { PKG_CONFIG_LIBDIR="$dir/lib/pkgconfig" PKG_CONFIG_PATH='' pkg-config "$@"; }
real_dir=$(realpath "$dir")
for package in bizcard bizcard-analysis; do
  prefix=$(pc --variable=prefix "$package") || fail "pkg-config finds no $package.pc in the bundle"
  [ "$(realpath -m "$prefix")" = "$real_dir" ] ||
    fail "$package.pc names the prefix $prefix, not the bundle's folder"
done
flags=$(pc --cflags --libs bizcard bizcard-analysis)
for flag in $flags; do
  case $flag in
    -I* | -L*)
      case $(realpath -m "${flag:2}") in
        "$real_dir"/*) ;;
        *) fail "pkg-config points outside the bundle: $flags" ;;
      esac
      ;;
  esac
done
# shellcheck disable=SC2086  # the flags are words
cc -std=c11 "$consumer" -o "$work/pc-consumer" $flags || fail "pkg-config consumer build"
LD_LIBRARY_PATH="$dir/lib" "$work/pc-consumer" "$version" || fail "pkg-config consumer run"
answer=$("$dir/bin/bizcard" in "$root/samples/card.png") || fail "bundled tool"
echo "linux tool: $answer"
[ "$answer" = "$root/samples/card.png: 1 (card present)" ] || fail "bundled tool's answer"
readme_examples "$dir" README '$' bin/bizcard "$dir/bin/bizcard"
# The README's pkg-config recipe, run as it stands from the bundle's folder.
recipe=$(awk '/^With pkg-config, from this folder:$/ { on = 1; next }
  on && /^$/ && seen { exit }
  on && /^  / { seen = 1; print substr($0, 3) }' "$dir/README")
[ -n "$recipe" ] || fail "the Linux README has no pkg-config recipe"
(cd "$dir" && bash -euo pipefail -c "$recipe") >"$work/linux-recipe.log" 2>&1 ||
  fail "the Linux README's pkg-config recipe (see $work/linux-recipe.log)"
echo "linux README: the pkg-config recipe builds and runs both examples"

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
  # Windows editors and tools expect CR LF: a text file with an LF-only line is a packaging fault.
  while IFS= read -r -d '' f; do
    if LC_ALL=C grep -qv $'\r$' "$f"; then
      fail "$name bundle: ${f#"$dir"/} has lines ending in LF alone"
    fi
  done < <(find "$dir" -type f -regextype posix-extended ! -regex ".*\.($binary_kinds)" -print0)
  for f in bin/bizcard.dll "bin/${dll_of[bizcard_analysis]}" bin/bizcard.exe lib/bizcard.lib \
    lib/bizcard_analysis.lib \
    lib/libbizcard.dll.a lib/libbizcard_analysis.dll.a lib/bizcard.def lib/bizcard_analysis.def \
    include/bizcard.h include/bizcard_analysis.h README.txt LICENSE.txt \
    THIRD-PARTY-NOTICES.txt examples/host.c examples/capture_loop.c samples/labels.tsv; do
    [ -s "$dir/$f" ] || fail "$name bundle has no $f"
  done
  readme_paths "$dir" README.txt
  same_as_sources "$dir"
  for lib in bizcard bizcard_analysis; do
    def=$root/src/bizcard.def
    [ "$lib" = bizcard ] || def=$root/src/api/bizcard_analysis.def
    tr -d '\r' <"$dir/lib/$lib.def" | cmp -s - "$def" || fail "$name lib/$lib.def is not $def"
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
    grep -q "^$linked " "$dir/THIRD-PARTY-NOTICES.txt" || fail "$name notices do not cover $linked"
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
  readme_examples "$dir" README.txt '>' 'bin\bizcard.exe' "$root/tests/windows/wine-run.sh" \
    "$work/wine-prefix-$name" "$name" "${wine[$name]}" "$dir/bin/bizcard.exe"
  # The examples, built as the README says with mingw and run beside the DLLs they use.
  for example in host:bizcard.dll capture_loop:${dll_of[bizcard_analysis]}; do
    program=${example%%:*}
    library=${example#*:}
    run=$work/$name-$program
    rm -rf "$run"
    mkdir -p "$run"
    (cd "$dir" && "${triple[$name]}-w64-mingw32-gcc-posix" -I include "examples/$program.c" \
      -o "$run/$program.exe" -L lib "-l${library%%[-.]*}") || fail "$name $program.exe build"
    cp "$dir/bin/$library" "$run/"
    (cd "$run" && "$root/tests/windows/wine-run.sh" "$work/wine-prefix-$name" "$name" \
      "${wine[$name]}" "$program.exe") >"$run.log" 2>&1 ||
      fail "$name $program.exe under Wine (see $run.log)"
  done
  echo "$name examples: host.exe and capture_loop.exe built from the bundle and run"
done
echo "bundles usable: linux-x86_64, win64, win32 ($version)"
