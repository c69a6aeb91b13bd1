# Run after the unit-test program is built (cmake -P): lists its tests and
# writes the CTest file that registers them, one program per test suite
# rather than one per test. Each program pays its start and end (the dynamic
# linking, the framework's start-up, under AddressSanitizer the leak check),
# about 0.15 s of processor time, whatever it tests, and most suites are a
# dozen tests of milliseconds each. The tests test_costs.cmake names, which
# take many seconds each, still run alone, so that no program comes near the
# time-out and the longest start first.
#   -D TEST_EXECUTABLE=...   the program
#   -D CTEST_FILE=...        the file to write
#   -D WORKING_DIRECTORY=... where the tests run
#   -D LIST_VARIABLE=...     the variable the file sets to the tests' names
#   -D TIMEOUT=...           each test's time-out, in seconds
# A group is named after its suite ("Suite.*"), a test alone by its full name.
cmake_minimum_required(VERSION 3.22)
include("${CMAKE_CURRENT_LIST_DIR}/test_costs.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/gtest_listing.cmake")
kalvo_list_gtests("${TEST_EXECUTABLE}" "*" "${WORKING_DIRECTORY}" tests)
if(NOT tests)
    message(FATAL_ERROR "${TEST_EXECUTABLE} listed no tests")
endif()

# The suites in the program's order; each suite's tests run in one program,
# but those the cost table names, which run alone.
set(suites "")
foreach(name IN LISTS tests)
    kalvo_gtest_suite("${name}" suite)
    if(NOT suite IN_LIST suites)
        list(APPEND suites "${suite}")
        set("grouped_${suite}" "")
        set("alone_${suite}" "")
    endif()
    if(name IN_LIST kalvo_cost_names)
        list(APPEND "alone_${suite}" "${name}")
    else()
        list(APPEND "grouped_${suite}" "${name}")
    endif()
endforeach()

set(content "")
set(names "")
function(add_program name filter cost)
    string(APPEND content
           "add_test([=[${name}]=] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==] --gtest_also_run_disabled_tests)\n"
           "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
           " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] TIMEOUT ${TIMEOUT} COST ${cost})\n")
    list(APPEND names "[==[${name}]==]")
    set(content "${content}" PARENT_SCOPE)
    set(names "${names}" PARENT_SCOPE)
endfunction()

foreach(suite IN LISTS suites)
    foreach(name IN LISTS "alone_${suite}")
        add_program("${name}" "${name}" 0)
    endforeach()

    list(LENGTH "grouped_${suite}" count)
    if(count GREATER 0)
        # The whole suite but the tests run alone; cost: larger groups first.
        set(filter "${suite}.*")
        list(LENGTH "alone_${suite}" alone)
        if(alone GREATER 0)
            list(JOIN "alone_${suite}" ":" skipped)
            string(APPEND filter "-${skipped}")
        endif()
        add_program("${suite}.*" "${filter}" ${count})
    endif()
endforeach()

list(JOIN names " " names)
string(APPEND content "set(${LIST_VARIABLE} ${names})\n")
file(WRITE "${CTEST_FILE}" "${content}")
