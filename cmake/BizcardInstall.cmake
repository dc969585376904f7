# Installation: the two headers, the two libraries (the drop-in libbizcard and the analysis
# API's libbizcard_analysis, with its static archive beside a shared build), the tool, a
# CMake package (find_package(bizcard CONFIG) gives bizcard::bizcard, bizcard::analysis and
# bizcard::analysis_static), a pkg-config file for each library, the licence and the README,
# all placed by GNUInstallDirs. Only the public libraries are exported; the object libraries
# and the internal archive that the tools and tests link stay in the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The CMake package finds the header relative to its own folder, so it must lie under the
# prefix. Beside the library is the usual place; an absolute library directory is not under
# the prefix that `cmake --install --prefix` names, so then the package goes to the data
# directory, where find_package() looks too.
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(BIZCARD_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/bizcard)
elseif(NOT IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  set(BIZCARD_CMAKE_DIR ${CMAKE_INSTALL_DATADIR}/cmake/bizcard)
else()
  set(BIZCARD_CMAKE_DIR share/cmake/bizcard)
endif()

install(TARGETS bizcard ${BIZCARD_ANALYSIS_TARGETS} EXPORT bizcardTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET bizcard_tool)
  install(TARGETS bizcard_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(BIZCARD_TOOL_MAN_PAGE)
  # Its man page and bash completion, printed by the tool at build time (tools/); not in a
  # Windows build.
  install(FILES ${BIZCARD_TOOL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${BIZCARD_TOOL_COMPLETION}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME bizcard)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(EXPORT bizcardTargets NAMESPACE bizcard:: FILE bizcardTargets.cmake
  DESTINATION ${BIZCARD_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/bizcardConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/bizcardConfig.cmake INSTALL_DESTINATION ${BIZCARD_CMAKE_DIR})
# Below 1.0 a minor version may change the analysis API (0.3 renumbered its statuses), so a
# project that asks for 0.2 must not be handed 0.3: the minor version has to match.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/bizcardConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bizcardConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/bizcardConfigVersion.cmake
  DESTINATION ${BIZCARD_CMAKE_DIR})

# bizcard.pc and bizcard-analysis.pc. A relative directory is written relative to ${prefix},
# an absolute one as it is. The prefix itself is relative to the file's folder or filled in
# at install time, since `cmake --install --prefix` may name another one than the configured
# CMAKE_INSTALL_PREFIX.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(BIZCARD_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(BIZCARD_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
# A static library needs the C++ runtime, which a C program does not link by itself; with
# no shared library to carry it, plain `pkg-config --libs` must name it (see
# BIZCARD_CXX_RUNTIME).
set(BIZCARD_PC_RUNTIME "")
foreach(lib IN LISTS BIZCARD_CXX_RUNTIME)
  if(IS_ABSOLUTE "${lib}" OR lib MATCHES "^-")
    string(APPEND BIZCARD_PC_RUNTIME " ${lib}")
  else()
    string(APPEND BIZCARD_PC_RUNTIME " -l${lib}")
  endif()
endforeach()
string(STRIP "${BIZCARD_PC_RUNTIME}" BIZCARD_PC_RUNTIME)
# The .pc files describe the libraries that BUILD_SHARED_LIBS chose (in a shared build the
# analysis archive beside the .so is for CMake's bizcard::analysis_static).
if(BUILD_SHARED_LIBS)
  set(BIZCARD_PC_CFLAGS "")
  set(BIZCARD_ANALYSIS_PC_CFLAGS "")
  set(BIZCARD_PC_LIBS "")
  set(BIZCARD_PC_LIBS_PRIVATE "${BIZCARD_PC_RUNTIME}")
else()
  set(BIZCARD_PC_CFLAGS " -DBIZCARD_STATIC")
  set(BIZCARD_ANALYSIS_PC_CFLAGS " -DBIZCARD_ANALYSIS_STATIC")
  set(BIZCARD_PC_LIBS " ${BIZCARD_PC_RUNTIME}")
  set(BIZCARD_PC_LIBS_PRIVATE "")
endif()
# Relocatable files find the prefix from their own folder, so that plain pkg-config is right
# wherever the tree is unpacked or moved (the release tarball); that needs a library directory
# under the prefix. Otherwise the prefix is kept as a placeholder for the second pass.
option(BIZCARD_PC_RELOCATABLE "pkg-config files that find the prefix from their own folder" ON)
if(BIZCARD_PC_RELOCATABLE AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  cmake_path(SET pc_dir NORMALIZE "/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  file(RELATIVE_PATH pc_up "${pc_dir}" "/")
  string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
  set(BIZCARD_PC_PREFIX "\${pcfiledir}/${pc_up}")
else()
  set(BIZCARD_PC_PREFIX "@BIZCARD_PC_PREFIX@")
endif()
foreach(pc bizcard bizcard-analysis)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc.stage
    @ONLY)
  install(CODE "
    set(BIZCARD_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc.stage\"
                   \"${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc\" @ONLY)
  ")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
