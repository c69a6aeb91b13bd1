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
#   -D COSTS_FILE=...        tests/test_costs.cmake
#   -D WORKING_DIRECTORY=... where the tests run
#   -D LIST_VARIABLE=...     the variable the file sets to the tests' names
#   -D TIMEOUT=...           each test's time-out, in seconds
# A group is named after its suite ("Suite.*"), a test alone by its full name.
include("${COSTS_FILE}")

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE result
                TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}\n${errors}")
endif()

# Suite lines end with a dot (and may carry a type parameter's comment), test
# lines are indented (and may carry a value parameter's comment).
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set("grouped_${suite}" "")
        set("alone_${suite}" "")
    elseif(suite AND line MATCHES "^  ([^ ]+)")
        set(name "${suite}.${CMAKE_MATCH_1}")
        list(FIND kalvo_cost_names "${name}" index)
        if(index GREATER -1)
            list(APPEND "alone_${suite}" "${name}")
        else()
            list(APPEND "grouped_${suite}" "${name}")
        endif()
    endif()
endforeach()

if(NOT suites)
    message(FATAL_ERROR "${TEST_EXECUTABLE} listed no tests:\n${output}")
endif()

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
