# kalvo_list_gtests(EXECUTABLE FILTER WORKING_DIRECTORY VARIABLE): the full
# names (Suite.Test, with any prefix and parameter name) of the tests a
# GoogleTest program lists for the filter, in its order, into VARIABLE.
# Suite lines end with a dot (and may carry a type parameter's comment), test
# lines are indented (and may carry a value parameter's comment).
function(kalvo_list_gtests executable filter working_directory variable)
    execute_process(COMMAND "${executable}" --gtest_list_tests "--gtest_filter=${filter}"
                    WORKING_DIRECTORY "${working_directory}"
                    OUTPUT_VARIABLE output
                    ERROR_VARIABLE errors
                    RESULT_VARIABLE result
                    TIMEOUT 120)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${executable} failed (${result}):\n${output}\n${errors}")
    endif()

    string(REPLACE ";" "\\;" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    set(names "")
    set(suite "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
            set(suite "${CMAKE_MATCH_1}")
        elseif(suite AND line MATCHES "^  ([^ ]+)")
            list(APPEND names "${suite}.${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${variable} "${names}" PARENT_SCOPE)
endfunction()

# kalvo_gtest_suite(NAME VARIABLE): the suite of a full test name (what comes
# before its dot: suites have none, and neither have tests or parameter names).
function(kalvo_gtest_suite name variable)
    string(REGEX REPLACE "^([^.]*)\\..*$" "\\1" suite "${name}")
    set(${variable} "${suite}" PARENT_SCOPE)
endfunction()
