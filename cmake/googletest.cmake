# GoogleTest for the tests: the installed one, or for a cross build (which has none installed for
# its target) one built from sources with the same compiler, e.g. Debian's /usr/src/googletest.
set(DUSTWICK_GTEST_SOURCE_DIR "" CACHE PATH "GoogleTest sources to build instead of the installed one")
# The test programs may be compiled more cheaply than the programs they test (e.g. "-O0" or
# "-O1;-g0"): optimising their fixtures and assertions costs most of a build's time and buys no
# test anything, while the libraries under test keep the build type's options. Every target that
# links GoogleTest gets these options, and nothing else does.
set(DUSTWICK_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of the test programs only")
if(DUSTWICK_GTEST_SOURCE_DIR)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${DUSTWICK_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(DUSTWICK_TEST_COMPILE_OPTIONS)
        foreach(_gtest_target gtest gtest_main)
            target_compile_options(${_gtest_target} PUBLIC ${DUSTWICK_TEST_COMPILE_OPTIONS})
        endforeach()
    endif()
    if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
else()
    find_package(GTest REQUIRED)
    if(DUSTWICK_TEST_COMPILE_OPTIONS)
        set_property(TARGET GTest::gtest APPEND PROPERTY INTERFACE_COMPILE_OPTIONS ${DUSTWICK_TEST_COMPILE_OPTIONS})
    endif()
endif()
include(GoogleTest)
# A cross build's tests run under an emulator (qemu, Wine) that the test scripts set up: the lists
# of tests are read when CTest runs, not while building.
if(CMAKE_CROSSCOMPILING)
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
