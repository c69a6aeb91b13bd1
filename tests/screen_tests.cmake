# Read by CTest after the tests gtest_discover_tests found, in each folder
# whose programs draw on the screen (kalvo_screen_test_programs in
# tests/CMakeLists.txt); kalvo_screen_test_lists names the lists of test names
# the discovery made there.
#
# Every such test takes one slot of the "display" resource. Set here once per
# name: two cases of one test may print the same parameter value, and then
# share a CTest name, and a slot set once for each of them would ask for one
# display per case.
#
# The tests that take longest (seconds, about what each takes in the
# AddressSanitizer build, the slowest) start first when CTest runs tests side
# by side, so that none of them starts last and ends long after the rest.
# They are looked up by the test's own name, a parameter's printed value left
# off; a name no longer found is passed over, and a test not named here
# starts in its turn.
set(kalvo_costs
    GainControlMeteredOnScreen.OpensAndClosesAHundredTimesWhileAudioRuns 60
    PluginEditorOnScreen.OpensAndClosesRepeatedlyWhileAudioRuns 50
    FastAutomation.TuningGainsAndQsChangedAtAnySpeedStayNearTheLoudestHeldOutputAndDecay 40
    DecayInSilence.LowBandsAndCutOffsDieAwayAtEveryRate 15
    SurfacePaths/PanelPicture.ShowsKnobFramesAndButtonStatesAtZoomOne/rendererChooses 15
    SurfacePaths/PanelPicture.ShowsKnobFramesAndButtonStatesAtZoomOne/frameBuffer 12
    Layouts/WayIntoLayoutThroughTheScreen.OpenedInTheLayoutAndSwitchedToItLookTheSame/OverviewZoom140 14
    Layouts/SurfacePathsAgree.TheFrameBufferPathShowsWhatTheRenderersOwnPathShows/overview 12
    ToolbarPopUps.MenusAreNeverSmallerThanAtTheDefaultZoom 10
    PluginEditorThroughTheScreen.DragAKnobSwitchToTheOverviewAndLoadAPreset 10
    Formats/HostValidation.EditorOpensDrawsAndClosesWhileAudioRuns/VST3 14
    Formats/HostValidation.EditorOpensDrawsAndClosesWhileAudioRuns/VST 12)
foreach(layout normal overview overview_round_trip zoom_out)
    foreach(window constrained forced)
        foreach(path "" _frameBuffer)
            list(APPEND kalvo_costs
                 Cases/EditorInALargerHostWindow.DrawsEveryLayerWhereItsOwnWindowDoes/${layout}_${window}${path} 12)
        endforeach()
    endforeach()
endforeach()

set(kalvo_cost_names "")
set(kalvo_cost_seconds "")
while(kalvo_costs)
    list(POP_FRONT kalvo_costs name seconds)
    list(APPEND kalvo_cost_names "${name}")
    list(APPEND kalvo_cost_seconds ${seconds})
endwhile()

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
