# package_test.cmake -- install bizcard into scratch prefixes and build programs against it
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DLIBDIR=... -DGENERATOR=...
#         [-DMAKE_PROGRAM=...] -DC_COMPILER=... -DCXX_COMPILER=... [-DSANITIZE=...]
#         -DPKG_CONFIG=... -DOBJDUMP=... -DSHARED=1|0 -DTOOL=1|0 -DVERSION=... -DSAMPLES=...
#         -DANALYSIS_SOVERSION=... -DANALYSIS_VERSION=... -P package_test.cmake
#
# Two installations, each checked with find_package() and with pkg-config:
#   1. the build under test, installed with `cmake --install --prefix` into WORK_DIR/rel, a
#      prefix other than the configured one, with its own library directory (relative by
#      default);
#   2. a second, library-only static build of the sources with an absolute library
#      directory, configured for one prefix and installed into another.
# Against each: the consumer of the three exports (bizcard::bizcard, bizcard.pc) and
# examples/capture_loop.c (bizcard::analysis and bizcard::analysis_static,
# bizcard-analysis.pc), each run, and each linked to the kind of library it asked for; and
# ask_again.c, which compares the box counts under -Wall -Wextra -Werror. The package of the
# first must refuse a project that asks for the previous minor version.
# Everything is written below WORK_DIR, which is emptied first.
cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR SOURCE_DIR WORK_DIR LIBDIR GENERATOR C_COMPILER CXX_COMPILER PKG_CONFIG
            OBJDUMP SHARED TOOL VERSION SAMPLES ANALYSIS_SOVERSION ANALYSIS_VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_test.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
string(REGEX MATCH "^[0-9]+\\.[0-9]+" major_minor "${VERSION}")
# The sonames: the drop-in library's follows the project's major version, the analysis
# library's its own ABI.
set(soversion_bizcard ${major})
set(soversion_bizcard_analysis ${ANALYSIS_SOVERSION})
set(version_bizcard ${VERSION})
set(version_bizcard_analysis ${ANALYSIS_VERSION})

set(sanitize_flags "")
if(SANITIZE)
  set(sanitize_flags "-fsanitize=${SANITIZE} -fno-omit-frame-pointer")
endif()
set(generator_args -G "${GENERATOR}")
if(MAKE_PROGRAM)
  list(APPEND generator_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
# What the capture loop writes into a dump directory: its last calls are a stillness test and
# a presence test that takes the picture (the refused frame after them writes nothing).
set(capture_loop_dumps cg.cur.smth.bmp cg.cur.smth.sth.bmp cg.prev.smth.bmp
    cg.prev.smth.sth.bmp cur.bmp cur_change44.bmp pre.bmp pre_change44.bmp trivo_binary.bmp
    trivo_cca.bmp trivo_erosion.bmp trivo_shrink.bmp trivo_smooth.bmp)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
endfunction()

function(expect_file path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endfunction()

# A program linked against the shared `library` needs its soname; one linked against the
# static archive must not.
function(expect_linked exe library static)
  execute_process(COMMAND "${OBJDUMP}" -p "${exe}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${exe} failed")
  endif()
  set(soname "lib${library}.so.${soversion_${library}}")
  string(REPLACE "." "\\." soname_pattern "${soname}")
  if(dump MATCHES "NEEDED +${soname_pattern}\n")
    set(needs ON)
  else()
    set(needs OFF)
  endif()
  if(static AND needs)
    message(FATAL_ERROR "${exe} should be linked statically but needs ${soname}")
  elseif(NOT static AND NOT needs)
    message(FATAL_ERROR "${exe} should need ${soname}:\n${dump}")
  endif()
endfunction()

# Runs the consumer in a directory of its own: the library writes its dumps there.
function(run_consumer exe static)
  expect_linked("${exe}" bizcard ${static})
  get_filename_component(dir "${exe}" DIRECTORY)
  execute_process(COMMAND "${exe}" WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${exe} failed (${rc}):\n${out}")
  endif()
  message(STATUS "${exe}: ${out}")
endfunction()

# Runs a capture loop twice in an empty directory: without arguments it must write nothing
# there, with a dump directory exactly its files into that directory. Exit 0 is its one
# expected picture.
function(run_capture_loop exe static)
  expect_linked("${exe}" bizcard_analysis ${static})
  set(dir "${exe}-run")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}/dumps")
  foreach(args IN ITEMS "" dumps)
    execute_process(COMMAND "${exe}" ${args} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "^bizcard ${VERSION}\n")
      message(FATAL_ERROR "${exe} ${args} failed (${rc}):\n${out}")
    endif()
    file(GLOB left RELATIVE "${dir}" "${dir}/*")
    file(GLOB dumps RELATIVE "${dir}/dumps" "${dir}/dumps/*")
    if(args STREQUAL "")
      set(want_dumps "")
    else()
      set(want_dumps ${capture_loop_dumps})
    endif()
    list(SORT dumps)
    if(NOT left STREQUAL "dumps" OR NOT dumps STREQUAL want_dumps)
      message(FATAL_ERROR "${exe} ${args} left '${left}' in its directory and '${dumps}' in"
                          " dumps/, expected '${want_dumps}'")
    endif()
  endforeach()
  string(REGEX MATCH "[^\n]*picture\\(s\\) taken" taken "${out}")
  message(STATUS "${exe}: ${taken}")
endfunction()

function(run_ask_again exe static)
  expect_linked("${exe}" bizcard_analysis ${static})
  run("${exe}" "${exe}")
endfunction()

# find_package(bizcard WANTED CONFIG) in a project of its own: found or not.
function(package_accepts prefix wanted out_found)
  set(project "${WORK_DIR}/ask-${wanted}")
  file(MAKE_DIRECTORY "${project}")
  file(WRITE "${project}/CMakeLists.txt"
       "cmake_minimum_required(VERSION 3.16)\nproject(ask LANGUAGES NONE)\n"
       "find_package(bizcard ${wanted} CONFIG)\n"
       "message(STATUS \"bizcard found: \${bizcard_FOUND} \${bizcard_VERSION}\")\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${project}/build"
                  ${generator_args} "-DCMAKE_PREFIX_PATH=${prefix}"
                  -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "bizcard found: ([^ \n]*)")
    message(FATAL_ERROR "asking the package for ${wanted} failed (${rc}):\n${out}")
  endif()
  set(${out_found} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# find_package(bizcard) through CMAKE_PREFIX_PATH alone, as a user's project finds it.
function(consume_with_cmake name prefix static flags)
  set(build "${WORK_DIR}/${name}-cmake")
  run("configuring the CMake consumer against ${prefix}"
      "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/consumer" -B "${build}" ${generator_args}
      -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${flags}"
      "-DCMAKE_EXE_LINKER_FLAGS=${flags}" "-DCMAKE_PREFIX_PATH=${prefix}"
      -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      "-DBIZCARD_EXPECT_STATIC=${static}" "-DBIZCARD_EXAMPLES=${SOURCE_DIR}/examples"
      "-DBIZCARD_WANTED=${major_minor}")
  run("building the CMake consumer" "${CMAKE_COMMAND}" --build "${build}")
  run_consumer("${build}/consumer" ${static})
  run_capture_loop("${build}/capture_loop" ${static})
  run_capture_loop("${build}/capture_loop_static" ON)
  run_ask_again("${build}/ask_again" ${static})
endfunction()

# `pkg-config --cflags --libs PACKAGE` with nothing but the installed .pc files in sight,
# after checking that the file names the prefix and directories it was installed to.
function(pkg_config_flags package header want_prefix pcdir out_flags out_libdir)
  set(ENV{PKG_CONFIG_LIBDIR} "${pcdir}")
  unset(ENV{PKG_CONFIG_PATH})
  foreach(query prefix libdir includedir)
    execute_process(COMMAND "${PKG_CONFIG}" --variable=${query} ${package}
                    OUTPUT_VARIABLE ${query} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "pkg-config finds no ${package}.pc in ${pcdir}")
    endif()
  endforeach()
  # A relocatable file names its prefix from its own folder (.../lib/pkgconfig/../..).
  file(REAL_PATH "${prefix}" prefix)
  file(REAL_PATH "${want_prefix}" want_prefix)
  if(NOT prefix STREQUAL want_prefix OR NOT EXISTS "${includedir}/${header}"
     OR NOT EXISTS "${libdir}")
    message(FATAL_ERROR "${package}.pc in ${pcdir} names prefix '${prefix}', libdir"
                        " '${libdir}', includedir '${includedir}'")
  endif()
  execute_process(COMMAND "${PKG_CONFIG}" --modversion ${package}
                  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT version STREQUAL VERSION)
    message(FATAL_ERROR "${package}.pc says version '${version}', the build ${VERSION}")
  endif()
  execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ${package}
                  OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  set(${out_flags} "${pc_flags}" PARENT_SCOPE)
  set(${out_libdir} "${libdir}" PARENT_SCOPE)
endfunction()

# The same two programs, each compiled in one command with the flags its .pc file gives.
function(consume_with_pkg_config name want_prefix pcdir static flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(defines "")
  if(static)
    set(defines -DBIZCARD_EXPECT_STATIC)
  endif()
  set(build "${WORK_DIR}/${name}-pkg-config")
  file(MAKE_DIRECTORY "${build}")
  set(consumer "${CMAKE_CURRENT_LIST_DIR}/consumer")

  pkg_config_flags(bizcard bizcard.h "${want_prefix}" "${pcdir}" pc_flags libdir)
  run("compiling the pkg-config consumer against ${want_prefix}"
      "${C_COMPILER}" -std=c99 -Wall -Wextra -Wpedantic -Werror ${flags} ${defines}
      "${consumer}/consumer.c" -o "${build}/consumer" ${pc_flags} "-Wl,-rpath,${libdir}")
  run_consumer("${build}/consumer" ${static})

  pkg_config_flags(bizcard-analysis bizcard_analysis.h "${want_prefix}" "${pcdir}" pc_flags
                   libdir)
  run("compiling the capture loop against ${want_prefix}/bizcard-analysis.pc"
      "${C_COMPILER}" -std=c99 -Wall -Wextra -Wpedantic -Werror ${flags} ${defines}
      "${SOURCE_DIR}/examples/capture_loop.c" "${consumer}/analysis_kind.c"
      -o "${build}/capture_loop" ${pc_flags} "-Wl,-rpath,${libdir}")
  run_capture_loop("${build}/capture_loop" ${static})

  run("compiling ask_again.c against ${want_prefix}/bizcard-analysis.pc"
      "${C_COMPILER}" -std=c99 -Wall -Wextra -Wpedantic -Werror ${flags} ${defines}
      "${consumer}/ask_again.c" -o "${build}/ask_again" ${pc_flags} "-Wl,-rpath,${libdir}")
  run_ask_again("${build}/ask_again" ${static})
endfunction()

# 1. The build under test.
set(rel "${WORK_DIR}/rel")
run("cmake --install ${BUILD_DIR}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${rel}")
if(IS_ABSOLUTE "${LIBDIR}")
  set(rel_libdir "${LIBDIR}")
else()
  set(rel_libdir "${rel}/${LIBDIR}")
endif()
foreach(file include/bizcard.h include/bizcard_analysis.h share/doc/bizcard/LICENSE
             share/doc/bizcard/README.md)
  expect_file("${rel}/${file}")
endforeach()
# The analysis archive is there in both kinds of build: beside the .so, or as the library.
expect_file("${rel_libdir}/libbizcard_analysis.a")
foreach(pc bizcard bizcard-analysis)
  expect_file("${rel_libdir}/pkgconfig/${pc}.pc")
endforeach()
foreach(library bizcard bizcard_analysis)
  if(SHARED)
    foreach(name lib${library}.so lib${library}.so.${soversion_${library}}
                 lib${library}.so.${version_${library}})
      expect_file("${rel_libdir}/${name}")
    endforeach()
  else()
    expect_file("${rel_libdir}/lib${library}.a")
  endif()
endforeach()
if(TOOL)
  # The tool's man page and bash completion, as the build printed them.
  expect_file("${rel}/share/man/man1/bizcard.1")
  expect_file("${rel}/share/bash-completion/completions/bizcard")
  execute_process(COMMAND "${rel}/bin/bizcard" in "${SAMPLES}/card.png" "${SAMPLES}/desk.png"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 1 OR NOT out MATCHES "card.png: 1 " OR NOT out MATCHES "desk.png: 0 ")
    message(FATAL_ERROR "the installed tool answered (${rc}):\n${out}")
  endif()
endif()
if(SHARED)
  set(rel_static OFF)
else()
  set(rel_static ON)
endif()
# The previous minor version is refused (below 1.0 a minor version may break the analysis
# API), this one found.
string(REGEX REPLACE "^([0-9]+)\\.([0-9]+).*" "\\2" minor "${VERSION}")
if(minor GREATER 0)
  math(EXPR previous_minor "${minor} - 1")
  package_accepts("${rel}" "${major}.${previous_minor}" found)
  if(found)
    message(FATAL_ERROR "find_package(bizcard ${major}.${previous_minor}) accepted ${VERSION}")
  endif()
endif()
package_accepts("${rel}" "${major_minor}" found)
if(NOT found)
  message(FATAL_ERROR "find_package(bizcard ${major_minor}) refused ${VERSION}")
endif()
consume_with_cmake(rel "${rel}" ${rel_static} "${sanitize_flags}")
consume_with_pkg_config(rel "${rel}" "${rel_libdir}/pkgconfig" ${rel_static}
                        "${sanitize_flags}")

# 2. Static, absolute library directory, installed elsewhere than configured. Debug keeps the
# compile short; no sanitizers, so the consumers are plain too.
set(abs "${WORK_DIR}/abs")
set(abs_libdir "${WORK_DIR}/abs-libdir/lib64")
run("configuring the static build"
    "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/abs-build" ${generator_args}
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_COMPILER=${C_COMPILER}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" -DBUILD_SHARED_LIBS=OFF -DBIZCARD_BUILD_TESTS=OFF
    -DBIZCARD_BUILD_TOOLS=OFF "-DCMAKE_INSTALL_PREFIX=${WORK_DIR}/abs-configured"
    "-DCMAKE_INSTALL_LIBDIR=${abs_libdir}")
run("building the static library" "${CMAKE_COMMAND}" --build "${WORK_DIR}/abs-build")
run("installing the static build"
    "${CMAKE_COMMAND}" --install "${WORK_DIR}/abs-build" --prefix "${abs}")
foreach(file "${abs}/include/bizcard.h" "${abs}/include/bizcard_analysis.h"
             "${abs_libdir}/libbizcard.a" "${abs_libdir}/libbizcard_analysis.a")
  expect_file("${file}")
endforeach()
if(EXISTS "${abs_libdir}/libbizcard_analysis.so")
  message(FATAL_ERROR "the static build installed a shared analysis library")
endif()
if(EXISTS "${WORK_DIR}/abs-configured")
  message(FATAL_ERROR "install --prefix ${abs} still wrote into the configured prefix")
endif()
consume_with_cmake(abs "${abs}" ON "")
consume_with_pkg_config(abs "${abs}" "${abs_libdir}/pkgconfig" ON "")
