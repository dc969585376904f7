# Windows builds: a version resource in each DLL, and the import libraries that the MSVC
# linker takes (bizcard.lib for bizcard.dll, bizcard_analysis.lib for
# bizcard_analysis-1.dll), made from the module-definition files beside mingw's
# libbizcard.dll.a and libbizcard_analysis.dll.a. Included from the top-level CMakeLists.txt
# in WIN32 builds.
enable_language(RC)

# bizcard_version_resource(TARGET FILE DESCRIPTION TYPE): compiles a VERSIONINFO naming FILE
# (the original file name) into TARGET; TYPE is VFT_DLL or VFT_APP.
function(bizcard_version_resource target file description type)
  set(BIZCARD_RC_FILE ${file})
  get_filename_component(BIZCARD_RC_NAME ${file} NAME_WE)
  set(BIZCARD_RC_DESCRIPTION "${description}")
  set(BIZCARD_RC_TYPE ${type})
  string(REPLACE "." "_" rc_stem ${file})  # bizcard.dll and bizcard.exe share a stem
  set(rc ${PROJECT_BINARY_DIR}/resources/${rc_stem}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/bizcard_version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

if(NOT BUILD_SHARED_LIBS)
  return()
endif()
bizcard_version_resource(bizcard bizcard.dll
  "bizcard: business-card presence, change and stillness tests" VFT_DLL)
bizcard_version_resource(bizcard_analysis ${BIZCARD_ANALYSIS_DLL}
  "bizcard analysis API: presence, change and stillness on described frames" VFT_DLL)

# llvm-dlltool (Debian: llvm) writes MSVC-style import libraries. On i686 the symbols carry
# the C underscore (_ChkBizcardIn) and the "no prefix" name type, so the DLL's undecorated
# names are what a program built by MSVC imports.
find_program(BIZCARD_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(NOT BIZCARD_DLLTOOL)
  message(WARNING "llvm-dlltool not found (Debian: llvm): no MSVC import libraries")
  return()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(BIZCARD_COFF_MACHINE i386:x86-64)
else()
  set(BIZCARD_COFF_MACHINE i386)
endif()
set(BIZCARD_MSVC_LIB_DIR ${PROJECT_BINARY_DIR}/lib)
set(BIZCARD_MSVC_IMPORT_LIBS "")
# Each as import library = DLL = module-definition file.
foreach(triple bizcard=bizcard.dll=src/bizcard.def
               bizcard_analysis=${BIZCARD_ANALYSIS_DLL}=src/api/bizcard_analysis.def)
  string(REPLACE "=" ";" triple ${triple})
  list(GET triple 0 name)
  list(GET triple 1 dll)
  list(GET triple 2 def)
  set(lib ${BIZCARD_MSVC_LIB_DIR}/${name}.lib)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BIZCARD_MSVC_LIB_DIR}
    COMMAND ${BIZCARD_DLLTOOL} -m ${BIZCARD_COFF_MACHINE} -D ${dll}
            -d ${PROJECT_SOURCE_DIR}/${def} -l ${lib}
    DEPENDS ${PROJECT_SOURCE_DIR}/${def}
    COMMENT "MSVC import library ${name}.lib")
  list(APPEND BIZCARD_MSVC_IMPORT_LIBS ${lib})
endforeach()
add_custom_target(bizcard_msvc_import_libs ALL DEPENDS ${BIZCARD_MSVC_IMPORT_LIBS})
if(BIZCARD_INSTALL)
  include(GNUInstallDirs)
  install(FILES ${BIZCARD_MSVC_IMPORT_LIBS} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
