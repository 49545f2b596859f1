# Read by cpack for each generator: the installer is named
# <name>-<version>-<system>-setup.exe, beside the zip of the same name.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
