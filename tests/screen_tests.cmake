# Read by CTest after the tests the discovery found (gtest_discover_tests, or
# discover_test_groups.cmake), in each folder whose programs draw on the
# screen (kalvo_screen_test_programs in tests/CMakeLists.txt);
# kalvo_screen_test_lists names the lists of test names the discovery made
# there.
#
# Every such test takes one slot of the "display" resource. Set here once per
# name: two cases of one test may print the same parameter value, and then
# share a CTest name, and a slot set once for each of them would ask for one
# display per case.
#
# The tests that take longest (test_costs.cmake) start first when CTest runs
# tests side by side, so that none of them starts last and ends long after
# the rest. They are looked up by the test's own name, a parameter's printed
# value left off; a name no longer found is passed over, and a test not named
# there (a group of tests among them) starts in its turn.
include("${CMAKE_CURRENT_LIST_DIR}/test_costs.cmake")

foreach(list IN LISTS kalvo_screen_test_lists)
    set(tests ${${list}})
    list(REMOVE_DUPLICATES tests)

    foreach(test IN LISTS tests)
        set_tests_properties("${test}" PROPERTIES RESOURCE_GROUPS display:1)
        string(REGEX REPLACE "  # GetParam\\(\\) = .*" "" name "${test}")
        list(FIND kalvo_cost_names "${name}" index)

        if(index GREATER -1)
            list(GET kalvo_cost_seconds ${index} seconds)
            set_tests_properties("${test}" PROPERTIES COST ${seconds})
        endif()
    endforeach()
endforeach()
