# Cross-compiles the whole program for 64-bit Windows: the MinGW-w64 toolchain
# plus the Qt that scripts/build-qt-windows.sh builds. Its folder comes from
# TAVROLIN_QT_WINDOWS_DIR (environment, else cache), else from the one build of
# it in the user's cache folder. Test programs run under Wine with that Qt.
# The environment wins over the cache, so that the scripts' choice holds in
# a build folder configured before.
if(NOT "$ENV{TAVROLIN_QT_WINDOWS_DIR}" STREQUAL "")
  set(TAVROLIN_QT_WINDOWS_DIR "$ENV{TAVROLIN_QT_WINDOWS_DIR}")
endif()
if(NOT TAVROLIN_QT_WINDOWS_DIR)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(tavrolin_cache "$ENV{XDG_CACHE_HOME}")
  else()
    set(tavrolin_cache "$ENV{HOME}/.cache")
  endif()
  file(GLOB tavrolin_qt_builds LIST_DIRECTORIES false
    "${tavrolin_cache}/tavrolin/qt-*-mingw-*/tavrolin-build-options.txt")
  list(LENGTH tavrolin_qt_builds tavrolin_qt_build_count)
  if(tavrolin_qt_build_count EQUAL 1)
    get_filename_component(TAVROLIN_QT_WINDOWS_DIR "${tavrolin_qt_builds}"
      DIRECTORY)
  endif()
endif()
if(NOT EXISTS "${TAVROLIN_QT_WINDOWS_DIR}/lib/cmake/Qt6/Qt6Config.cmake")
  message(FATAL_ERROR "No Qt for MinGW found (TAVROLIN_QT_WINDOWS_DIR="
    "\"${TAVROLIN_QT_WINDOWS_DIR}\"): run scripts/build-qt-windows.sh and set "
    "TAVROLIN_QT_WINDOWS_DIR to the folder it prints.")
endif()
set(TAVROLIN_QT_WINDOWS_DIR "${TAVROLIN_QT_WINDOWS_DIR}" CACHE PATH
  "Qt for MinGW, as built by scripts/build-qt-windows.sh" FORCE)
# try_compile projects read this file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVROLIN_QT_WINDOWS_DIR)

# Wine finds Qt's DLLs and the MinGW runtime, which the Qt build puts beside
# them, through WINEPATH. Plugins Qt finds itself, relative to Qt6Core.dll.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TAVROLIN_WINE NAMES wine64 wine
    HINTS /usr/lib/wine /usr/lib64/wine /opt/wine-stable/bin)
  if(TAVROLIN_WINE)
    string(REPLACE "/" "\\" tavrolin_qt_bin_dos "Z:${TAVROLIN_QT_WINDOWS_DIR}/bin")
    set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env
      WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
      WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
      "WINEPATH=${tavrolin_qt_bin_dos}"
      ${TAVROLIN_WINE})
  endif()
endif()

# Qt's DLLs use the MinGW runtime DLLs; the program shares them rather than
# linking a second libstdc++ of its own.
set(TAVROLIN_MINGW_SHARED_RUNTIME ON)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)

list(APPEND CMAKE_FIND_ROOT_PATH "${TAVROLIN_QT_WINDOWS_DIR}")
# moc, rcc and uic come from the host's Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
