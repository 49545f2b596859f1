# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads).
#
# The one MinGW toolchain of the project: the core's own Windows build, the
# whole program (through mingw-w64-x86_64-qt.cmake) and Qt itself
# (scripts/build-qt-windows.sh) all use it.
#
# TAVROLIN_MINGW_SHARED_RUNTIME (OFF by default): link the MinGW runtime
# (libstdc++, libgcc, winpthread) as DLLs instead of into every executable.
# Qt is built so, and the program then shares those DLLs with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVROLIN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVROLIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVROLIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVROLIN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVROLIN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# try_compile projects read this file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVROLIN_MINGW_SHARED_RUNTIME)
if(TAVROLIN_MINGW_SHARED_RUNTIME)
  # Qt's build runs nothing it builds: no emulator to find.
  return()
endif()

# Fully static executables: Wine then needs no path to the MinGW runtime DLLs,
# and a copied .exe runs on its own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Debian installs the wine64 launcher outside the PATH.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TAVROLIN_WINE NAMES wine64 wine
    HINTS /usr/lib/wine /usr/lib64/wine /opt/wine-stable/bin)
  if(TAVROLIN_WINE)
    # A prefix of the build's own, so tests never touch the user's ~/.wine;
    # mscoree/mshtml disabled so the first start does not offer Mono/Gecko.
    set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env
      WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
      WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml=
      ${TAVROLIN_WINE})
  endif()
endif()
