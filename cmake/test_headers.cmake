# The test programs' common headers (src/testing/precompiled_test_headers.hpp) are compiled once
# and reused by every program that links GoogleTest: parsing GoogleTest and the JSON library again
# for each test file was about a sixth of the native test programs' build.
#
# GCC only: it uses a precompiled header made with other macro definitions as long as they do not
# touch the header, and where it cannot use it (-Winvalid-pch says so), it reads the headers
# themselves, so a mismatch costs time, never a wrong build. Native builds only: the Windows
# build, whose header holds no JSON library, was no faster with it. Call it once every target
# exists.

function(_dustwick_targets_under directory out)
    get_property(found DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        _dustwick_targets_under(${subdirectory} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(dustwick_share_test_headers)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CROSSCOMPILING OR NOT TARGET GTest::gtest)
        return()
    endif()
    add_library(dustwick_test_headers STATIC ${CMAKE_SOURCE_DIR}/src/testing/precompiled_test_headers.cpp)
    # The same options as the test programs (DUSTWICK_TEST_COMPILE_OPTIONS come with GoogleTest):
    # a header compiled at another optimisation level would not be used.
    target_link_libraries(dustwick_test_headers PRIVATE GTest::gtest)
    target_precompile_headers(dustwick_test_headers PRIVATE
        ${CMAKE_SOURCE_DIR}/src/testing/precompiled_test_headers.hpp)
    _dustwick_targets_under(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(type STREQUAL "EXECUTABLE" AND "GTest::gtest" IN_LIST libraries)
            set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM dustwick_test_headers)
        endif()
    endforeach()
endfunction()
