# The page: built with npm/Vite from ui/, then compressed into a C++ source by embed_assets.
set(DUSTWICK_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
file(GLOB_RECURSE DUSTWICK_UI_SOURCES CONFIGURE_DEPENDS
     ${DUSTWICK_UI_DIR}/src/*.ts ${DUSTWICK_UI_DIR}/src/*.tsx ${DUSTWICK_UI_DIR}/src/*.css
     ${DUSTWICK_UI_DIR}/public/*)
list(FILTER DUSTWICK_UI_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")
set(DUSTWICK_PAGE_STAMP ${CMAKE_BINARY_DIR}/page-built.stamp)
add_custom_command(
    OUTPUT ${DUSTWICK_PAGE_STAMP}
    # The logo mark as a drawing of its own, from which the package's icons are rendered.
    BYPRODUCTS ${DUSTWICK_UI_DIR}/dist/dustwick.svg
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-page.sh
    COMMAND ${CMAKE_COMMAND} -E touch ${DUSTWICK_PAGE_STAMP}
    DEPENDS ${DUSTWICK_UI_SOURCES} ${DUSTWICK_UI_DIR}/index.html ${DUSTWICK_UI_DIR}/package.json
            ${DUSTWICK_UI_DIR}/package-lock.json ${DUSTWICK_UI_DIR}/vite.config.ts
            ${CMAKE_SOURCE_DIR}/scripts/build-page.sh
    WORKING_DIRECTORY ${DUSTWICK_UI_DIR}
    COMMENT "Building the page"
    USES_TERMINAL)

add_executable(embed_assets ${CMAKE_SOURCE_DIR}/src/shell/assets/embed_assets.cpp)
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLIENC)

set(DUSTWICK_PAGE_CPP ${CMAKE_BINARY_DIR}/generated/page_assets_data.cpp)
add_custom_command(
    OUTPUT ${DUSTWICK_PAGE_CPP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND embed_assets ${DUSTWICK_PAGE_CPP} ${DUSTWICK_UI_DIR}/dist
    DEPENDS ${DUSTWICK_PAGE_STAMP} embed_assets
    COMMENT "Storing the page inside the program")

add_library(dustwick_page_assets STATIC
    ${CMAKE_SOURCE_DIR}/src/shell/assets/page_assets.cpp ${DUSTWICK_PAGE_CPP})
target_include_directories(dustwick_page_assets PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(dustwick_page_assets PRIVATE PkgConfig::BROTLIDEC)
