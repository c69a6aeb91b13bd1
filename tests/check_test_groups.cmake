# Checks the programs discover_test_groups.cmake registered for a unit-test
# program: together they run every test the program lists, and each once.
#   cmake -D TEST_EXECUTABLE=... -D CTEST_FILE=... -P check_test_groups.cmake
# The programs' filters are read back from the CTest file and handed to the
# program itself, so that GoogleTest's own reading of them is what is checked.
cmake_minimum_required(VERSION 3.22)
include("${CMAKE_CURRENT_LIST_DIR}/gtest_listing.cmake")
get_filename_component(directory "${TEST_EXECUTABLE}" DIRECTORY)

kalvo_list_gtests("${TEST_EXECUTABLE}" "*" "${directory}" all)
list(LENGTH all total)

file(STRINGS "${CTEST_FILE}" lines REGEX "^add_test\\(")
set(filters "")
set(alone "")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "--gtest_filter=([^]]*)\\]==\\]")
        message(FATAL_ERROR "A program without a filter in ${CTEST_FILE}: ${line}")
    endif()
    set(filter "${CMAKE_MATCH_1}")
    list(APPEND filters "${filter}")
    if(NOT filter MATCHES "[*?-]")
        list(APPEND alone "${filter}")
    endif()
endforeach()

# A test run alone may not run in its suite's program too.
set(positives "")
set(failures "")
foreach(filter IN LISTS filters)
    string(REGEX REPLACE "-.*$" "" positive "${filter}")
    list(APPEND positives "${positive}")
    set(checked FALSE)
    foreach(name IN LISTS alone)
        kalvo_gtest_suite("${name}" suite)
        if("${suite}.*" STREQUAL positive)
            if(NOT checked)
                kalvo_list_gtests("${TEST_EXECUTABLE}" "${filter}" "${directory}" ran)
                set(checked TRUE)
            endif()
            if(name IN_LIST ran)
                list(APPEND failures "${name} runs alone and in ${positive} too")
            endif()
        endif()
    endforeach()
endforeach()

# Every test, in one of the programs.
list(JOIN positives ":" union)
kalvo_list_gtests("${TEST_EXECUTABLE}" "${union}" "${directory}" covered)
foreach(name IN LISTS all)
    if(NOT name IN_LIST covered)
        list(APPEND failures "${name} runs in no program")
    endif()
endforeach()
# (Different suites' patterns never meet: a suite's name is all a pattern
# "Suite.*" matches. A test run alone is its suite's program's only overlap,
# checked above; a pattern twice would run its tests twice.)
set(distinct ${positives})
list(REMOVE_DUPLICATES distinct)
if(NOT distinct STREQUAL positives)
    list(APPEND failures "two programs share a pattern")
endif()
list(LENGTH lines programs)

if(failures)
    list(JOIN failures "\n  " failures)
    message(FATAL_ERROR "The ${programs} programs do not run the ${total} tests once each:\n  ${failures}")
endif()
message(STATUS "${programs} programs run the ${total} tests, each once")
