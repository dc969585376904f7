# Shared part of the two mingw-w64 toolchain files (not a toolchain file itself).
# BIZCARD_MINGW_TRIPLE names the target.

# The posix thread model: its libstdc++ has std::thread and std::mutex, which GoogleTest and
# the concurrency tests need (the win32 model of this gcc lacks them).
set(CMAKE_C_COMPILER ${BIZCARD_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BIZCARD_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BIZCARD_MINGW_TRIPLE}-windres)
find_program(CMAKE_OBJDUMP ${BIZCARD_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${BIZCARD_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime (libgcc, libstdc++, winpthread) goes into every binary, so the
# DLL and the test programs need only the DLLs that come with Windows.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Let ctest run the Windows programs through Wine, each build with a prefix of its own (or
# the caller's WINEPREFIX). Debian keeps the 32- and 64-bit loaders in /usr/lib/wine.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  if(BIZCARD_MINGW_TRIPLE MATCHES "^x86_64")
    set(bizcard_wine_arch win64)
    find_program(BIZCARD_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
    find_program(BIZCARD_WINE NAMES wine64 wine)
  else()
    set(bizcard_wine_arch win32)
    find_program(BIZCARD_WINE NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
    find_program(BIZCARD_WINE NAMES wine)
  endif()
  if(BIZCARD_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix
        ${bizcard_wine_arch} ${BIZCARD_WINE})
  endif()
endif()
