# The page: built with npm/Vite from ui/ into ui/dist. DUSTWICK_PAGE_STAMP is touched after each
# build, for whatever stores the page to depend on.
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
