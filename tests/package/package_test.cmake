# package_test.cmake -- install bizcard into scratch prefixes and build a consumer against it
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DLIBDIR=... -DGENERATOR=...
#         [-DMAKE_PROGRAM=...] -DC_COMPILER=... -DCXX_COMPILER=... [-DSANITIZE=...]
#         -DPKG_CONFIG=... -DSHARED=1|0 -DTOOL=1|0 -DVERSION=... -DSAMPLES=...
#         -P package_test.cmake
#
# Two installations, each checked with find_package() and with pkg-config:
#   1. the build under test, installed with `cmake --install --prefix` into WORK_DIR/rel, a
#      prefix other than the configured one, with its own library directory (relative by
#      default);
#   2. a second, library-only static build of the sources with an absolute library
#      directory, configured for one prefix and installed into another.
# Everything is written below WORK_DIR, which is emptied first.

foreach(var BUILD_DIR SOURCE_DIR WORK_DIR LIBDIR GENERATOR C_COMPILER CXX_COMPILER PKG_CONFIG
            SHARED TOOL VERSION SAMPLES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_test.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

set(sanitize_flags "")
if(SANITIZE)
  set(sanitize_flags "-fsanitize=${SANITIZE} -fno-omit-frame-pointer")
endif()
set(generator_args -G "${GENERATOR}")
if(MAKE_PROGRAM)
  list(APPEND generator_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()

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

# Runs the consumer in a directory of its own: the library writes its dumps there.
function(run_consumer exe)
  get_filename_component(dir "${exe}" DIRECTORY)
  execute_process(COMMAND "${exe}" WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${exe} failed (${rc}):\n${out}")
  endif()
  message(STATUS "${exe}: ${out}")
endfunction()

# find_package(bizcard) through CMAKE_PREFIX_PATH alone, as a user's project finds it.
function(consume_with_cmake name prefix static flags)
  set(build "${WORK_DIR}/${name}-cmake")
  run("configuring the CMake consumer against ${prefix}"
      "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/consumer" -B "${build}" ${generator_args}
      -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${flags}"
      "-DCMAKE_EXE_LINKER_FLAGS=${flags}" "-DCMAKE_PREFIX_PATH=${prefix}"
      -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      "-DBIZCARD_EXPECT_STATIC=${static}")
  run("building the CMake consumer" "${CMAKE_COMMAND}" --build "${build}")
  run_consumer("${build}/consumer")
endfunction()

# `pkg-config --cflags --libs bizcard` with nothing but the installed bizcard.pc in sight.
function(consume_with_pkg_config name want_prefix pcdir static flags)
  set(ENV{PKG_CONFIG_LIBDIR} "${pcdir}")
  unset(ENV{PKG_CONFIG_PATH})
  foreach(query prefix libdir includedir)
    execute_process(COMMAND "${PKG_CONFIG}" --variable=${query} bizcard
                    OUTPUT_VARIABLE ${query} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "pkg-config finds no bizcard.pc in ${pcdir}")
    endif()
  endforeach()
  if(NOT prefix STREQUAL want_prefix OR NOT EXISTS "${includedir}/bizcard.h"
     OR NOT EXISTS "${libdir}")
    message(FATAL_ERROR "bizcard.pc in ${pcdir} names prefix '${prefix}', libdir '${libdir}'"
                        ", includedir '${includedir}'")
  endif()
  execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs bizcard
                  OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(defines "")
  if(static)
    set(defines -DBIZCARD_EXPECT_STATIC)
  endif()
  set(build "${WORK_DIR}/${name}-pkg-config")
  file(MAKE_DIRECTORY "${build}")
  run("compiling the pkg-config consumer against ${want_prefix}"
      "${C_COMPILER}" ${flags} ${defines} "${CMAKE_CURRENT_LIST_DIR}/consumer/consumer.c"
      -o "${build}/consumer" ${pc_flags} "-Wl,-rpath,${libdir}")
  run_consumer("${build}/consumer")
endfunction()

# 1. The build under test.
set(rel "${WORK_DIR}/rel")
run("cmake --install ${BUILD_DIR}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${rel}")
if(IS_ABSOLUTE "${LIBDIR}")
  set(rel_libdir "${LIBDIR}")
else()
  set(rel_libdir "${rel}/${LIBDIR}")
endif()
expect_file("${rel}/include/bizcard.h")
if(SHARED)
  string(REGEX MATCH "^[0-9]+" major "${VERSION}")
  foreach(name libbizcard.so libbizcard.so.${major} libbizcard.so.${VERSION})
    expect_file("${rel_libdir}/${name}")
  endforeach()
else()
  expect_file("${rel_libdir}/libbizcard.a")
endif()
if(TOOL)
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
expect_file("${abs}/include/bizcard.h")
expect_file("${abs_libdir}/libbizcard.a")
if(EXISTS "${WORK_DIR}/abs-configured")
  message(FATAL_ERROR "install --prefix ${abs} still wrote into the configured prefix")
endif()
consume_with_cmake(abs "${abs}" ON "")
consume_with_pkg_config(abs "${abs}" "${abs_libdir}/pkgconfig" ON "")
