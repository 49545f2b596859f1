# Installation and packages of the program: a .deb on Linux (cpack -G DEB),
# a .zip and, where NSIS is installed, an installer on Windows.
include(GNUInstallDirs)

install(TARGETS tavrolin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
  # Qt's DLLs, plugins and the compiler runtime next to the .exe, so the
  # installed folder runs on a machine without Qt.
  set(tavrolin_qt_bin "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
  if(TARGET Qt6::qmake)
    # vcpkg keeps the Qt tools apart from the libraries.
    get_target_property(tavrolin_qmake Qt6::qmake IMPORTED_LOCATION)
    get_filename_component(tavrolin_qmake_dir "${tavrolin_qmake}" DIRECTORY)
    list(APPEND tavrolin_qt_bin "${tavrolin_qmake_dir}")
  endif()
  find_program(TAVROLIN_WINDEPLOYQT windeployqt HINTS ${tavrolin_qt_bin})
  if(TAVROLIN_WINDEPLOYQT)
    install(CODE "
      execute_process(
        COMMAND \"${TAVROLIN_WINDEPLOYQT}\" --no-translations
                --no-system-d3d-compiler --no-opengl-sw
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:tavrolin>\"
        COMMAND_ERROR_IS_FATAL ANY)
    ")
  elseif(MINGW AND CMAKE_CROSSCOMPILING)
    # Qt's windeployqt does not run on a Linux host: the same files by rule.
    # The Qt DLLs and the plugins the window loads, from Qt's own targets
    # (imported in app/, so found again for this folder).
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    foreach(module IN ITEMS Core Gui Widgets)
      install(FILES $<TARGET_FILE:Qt6::${module}>
        DESTINATION ${CMAKE_INSTALL_BINDIR})
    endforeach()
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
      DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
      DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
    # The MinGW runtime the program and Qt's DLLs share, where the compiler
    # finds it.
    foreach(dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
      execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE tavrolin_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${tavrolin_dll}" OR NOT EXISTS "${tavrolin_dll}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know ${dll}")
      endif()
      install(FILES "${tavrolin_dll}" DESTINATION ${CMAKE_INSTALL_BINDIR})
    endforeach()
    # install(FILES) is not stripped with the program; unstripped, these
    # are 9 to 23 MB each.
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        file(GLOB_RECURSE tavrolin_dlls
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/*.dll\")
        foreach(dll IN LISTS tavrolin_dlls)
          execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\"
            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
      endif()
    ")
  else()
    message(WARNING "windeployqt not found: the installed folder will need "
      "Qt's DLLs on the PATH")
  endif()
  # The MSVC runtime DLLs, for machines without the VC++ redistributable.
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
  include(InstallRequiredSystemLibraries)
elseif(UNIX AND NOT APPLE)
  # The freedesktop places, so desktop menus list the program with its icon.
  install(FILES app/window/linux/tavrolin.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES app/window/icons/tavrolin.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size IN ITEMS 16 24 32 48 64 128 256)
    install(FILES app/window/icons/tavrolin-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME tavrolin.png)
  endforeach()
endif()

set(TAVROLIN_PACKAGE_MAINTAINER "Tavrolin maintainers <maintainers@tavrolin.invalid>"
  CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME tavrolin)
set(CPACK_PACKAGE_VENDOR Tavrolin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVROLIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "A small desktop tool that turns text into the uppercase hex of its UTF-16
big-endian encoding, and loosely grouped hex (blanks, commas, line breaks,
U+ and 0x noise) back into text, recognising UTF-16BE, UTF-16LE, UTF-8 and
ISO-8859-1 in that order. It works entirely offline.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tavrolin)
set(CPACK_PACKAGE_EXECUTABLES tavrolin Tavrolin)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends on the Qt 6 runtime, computed from the binary by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  find_program(TAVROLIN_MAKENSIS makensis)
  if(TAVROLIN_MAKENSIS)
    list(APPEND CPACK_GENERATOR NSIS)
  endif()
  set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/app/window/icons/tavrolin.ico")
  set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/app/window/icons/tavrolin.ico")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\tavrolin.exe")
  set(CPACK_NSIS_DISPLAY_NAME Tavrolin)
  set(CPACK_NSIS_PACKAGE_NAME Tavrolin)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  # The uninstaller removes the install folder's key but would leave the
  # empty vendor key above it.
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "DeleteRegKey SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}\\\\${CPACK_PACKAGE_INSTALL_DIRECTORY}'
  DeleteRegKey /ifempty SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}'")
  # Debian's NSIS has the 64-bit stubs: a 64-bit installer for the 64-bit
  # program, which also runs where Wine has no 32-bit side.
  if(CMAKE_CROSSCOMPILING AND TAVROLIN_MAKENSIS)
    get_filename_component(tavrolin_nsis_bin "${TAVROLIN_MAKENSIS}" DIRECTORY)
    if(EXISTS "${tavrolin_nsis_bin}/../share/nsis/Stubs/zlib-amd64-unicode")
      set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    endif()
  endif()
  # The installer is told apart from the zip by its name.
  set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake")
else()
  set(CPACK_GENERATOR DEB)
endif()

include(CPack)
