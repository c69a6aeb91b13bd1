# The tests that take longest, with about the seconds each takes in the
# AddressSanitizer build, the slowest: they start first when CTest runs tests
# side by side (screen_tests.cmake), and each unit test among them runs in a
# program of its own where the others run one program per test suite
# (discover_test_groups.cmake).
# Sets kalvo_cost_names and kalvo_cost_seconds.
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
