# SPDX-License-Identifier: MIT
# Read by cpack before it packs: every file in the packages is dated by the last commit, so that
# two builds of one commit give the same bytes. A date already given in SOURCE_DATE_EPOCH wins;
# outside a git checkout the changelog's latest entry dates them.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C "${CPACK_CARDTABLE_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE from_git ERROR_QUIET)
    if(NOT from_git EQUAL 0 OR date STREQUAL "")
        execute_process(COMMAND dpkg-parsechangelog -l
                                "${CPACK_CARDTABLE_SOURCE_DIR}/packaging/debian/changelog" -STimestamp
                        OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${date}")
endif()
