# SPDX-License-Identifier: MIT
# Has the painter draw afresh into SCRATCH (with the option OPTION, if given) and finds every
# file the same, byte for byte, as in COMMITTED, and no file more or less on either side.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${PAINTER} ${OPTION} ${SCRATCH} RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
    message(FATAL_ERROR "the painter could not draw into ${SCRATCH}")
endif()
file(GLOB fresh RELATIVE ${SCRATCH} ${SCRATCH}/*)
file(GLOB committed RELATIVE ${COMMITTED} ${COMMITTED}/*)
list(SORT fresh)
list(SORT committed)
if(NOT fresh STREQUAL committed)
    message(FATAL_ERROR "the painter draws ${fresh}; the tree holds ${committed}")
endif()
foreach(name IN LISTS fresh)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${name}
                            ${COMMITTED}/${name} RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "${name} is not what the painter draws (make the redraw-deck target)")
    endif()
endforeach()
