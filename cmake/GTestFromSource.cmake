# GoogleTest built from Debian's source package (googletest, in
# /usr/src/googletest) for a cross build, where the host's prebuilt libgtest
# cannot be linked. find_package(GTest) then resolves to these targets.
include(FetchContent)

set(TAVROLIN_GTEST_SOURCE_DIR /usr/src/googletest
  CACHE PATH "GoogleTest sources for builds without a usable installed GTest")
if(NOT EXISTS ${TAVROLIN_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${TAVROLIN_GTEST_SOURCE_DIR}; "
    "install Debian's googletest or set TAVROLIN_GTEST_SOURCE_DIR.")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
FetchContent_Declare(GTest
  SOURCE_DIR ${TAVROLIN_GTEST_SOURCE_DIR}
  OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(GTest)
