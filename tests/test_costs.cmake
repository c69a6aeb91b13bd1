# The unit tests that take longest (seconds, about what each takes in the
# AddressSanitizer build, the slowest): CTest starts them first when it runs
# tests side by side, so that none of them starts last and ends long after
# the rest. Read by CTest after the discovered tests (tests/CMakeLists.txt),
# whose names (kalvo_tests_TESTS) it looks up here by the test's own name, a
# parameter's printed value left off; a name no longer found is passed over,
# and a test not named here starts in its turn.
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
    PluginEditorThroughTheScreen.DragAKnobSwitchToTheOverviewAndLoadAPreset 10)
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

foreach(test IN LISTS kalvo_tests_TESTS)
    string(REGEX REPLACE "  # GetParam\\(\\) = .*" "" name "${test}")
    list(FIND kalvo_cost_names "${name}" index)
    if(index GREATER -1)
        list(GET kalvo_cost_seconds ${index} seconds)
        set_tests_properties("${test}" PROPERTIES COST ${seconds})
    endif()
endforeach()
