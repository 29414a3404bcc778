# Keeps the back end's folders layered; CTest runs it as "layering":
#   cmake -DSOURCE_DIR=<the src folder> -P check_layers.cmake
#
#  - Only the app (src/app) and the shells (src/shell) include app/: it is the one place where
#    every command folder meets, so a folder below it that reached it would tie them together again.
#  - No two folders' library code include each other: each folder builds as a library of its own
#    sources, which a cycle would make impossible. Tests and test support (tests/ and testing/
#    folders, src/testing) may use folders above their own to build what they test, but only the
#    app's and the shells' may use app/.
#  - No folder adds sources to a library another folder makes (target_sources): a folder's library
#    holds its own sources only.
#
# Prints every offending line and fails when there is one.
if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "check_layers: set SOURCE_DIR to the src folder")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.h")
list(SORT sources)

set(problems "")
set(edges "")
foreach(file IN LISTS sources)
    string(REGEX MATCH "^[^/]+" folder "${file}")
    if(folder STREQUAL file)
        continue()  # a file at the top of src/, not in a folder
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*" "\\1" included "${line}")
        if(included STREQUAL folder)
            continue()
        endif()
        if(included STREQUAL "app" AND NOT folder MATCHES "^(app|shell)$")
            list(APPEND problems "${file} includes app/: only the app and the shells may")
        endif()
        if(NOT file MATCHES "(^|/)(tests|testing)/")
            # The first file that makes each edge, to name when the edge is part of a cycle.
            if(NOT DEFINED first_${folder}_${included})
                set(first_${folder}_${included} "${file}")
                list(APPEND edges "${folder}>${included}")
            endif()
        endif()
    endforeach()
endforeach()

# Which folder makes each target, then any folder that adds sources to another folder's.
file(GLOB_RECURSE cmake_lists RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*/CMakeLists.txt")
set(additions "")
foreach(file IN LISTS cmake_lists)
    string(REGEX MATCH "^[^/]+" folder "${file}")
    file(READ "${SOURCE_DIR}/${file}" text)
    string(REGEX MATCHALL "add_(library|executable)\\([ \t\n]*[A-Za-z0-9_.:-]+" made "${text}")
    foreach(call IN LISTS made)
        string(REGEX REPLACE ".*\\([ \t\n]*" "" target "${call}")
        set(maker_${target} "${folder}")
    endforeach()
    string(REGEX MATCHALL "target_sources\\([ \t\n]*[A-Za-z0-9_.-]+" added "${text}")
    foreach(call IN LISTS added)
        string(REGEX REPLACE ".*\\([ \t\n]*" "" target "${call}")
        list(APPEND additions "${file}>${target}")
    endforeach()
endforeach()
foreach(addition IN LISTS additions)
    string(REPLACE ">" ";" pair "${addition}")
    list(GET pair 0 file)
    list(GET pair 1 target)
    string(REGEX MATCH "^[^/]+" folder "${file}")
    if(DEFINED maker_${target} AND NOT maker_${target} STREQUAL folder)
        list(APPEND problems "${file} adds sources to ${target}, which ${maker_${target}}/ makes")
    endif()
endforeach()

foreach(edge IN LISTS edges)
    string(REPLACE ">" ";" pair "${edge}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    # Each pair once, from the folder that sorts first.
    if(DEFINED first_${to}_${from} AND from STRLESS to)
        string(CONCAT problem "${from}/ and ${to}/ include each other: "
                              "${first_${from}_${to}} includes ${to}/, ${first_${to}_${from}} includes ${from}/")
        list(APPEND problems "${problem}")
    endif()
endforeach()

if(problems)
    list(LENGTH problems count)
    string(REPLACE ";" "\n  " text "${problems}")
    message(FATAL_ERROR "${count} line(s) break the layering:\n  ${text}")
endif()
message(STATUS "layering: no folder below the app includes it, no two folders include each other, "
               "and each folder's libraries hold its own sources")
