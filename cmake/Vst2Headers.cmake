# The framework's VST 2 wrapper and hosting code include the classic SDK
# headers "pluginterfaces/vst2.x/aeffect.h" and "aeffectx.h". We build against
# the GPL FST headers instead: cmake/vst2 holds two small forwarding headers,
# copied into the build tree under the classic path.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_path(KALVO_FST_INCLUDE_DIR pluginterfaces/fst/fst.h REQUIRED)
    set(_kalvo_vst2_dir "${CMAKE_CURRENT_BINARY_DIR}/vst2-headers")
    foreach(_header aeffect.h aeffectx.h)
        configure_file("${CMAKE_CURRENT_LIST_DIR}/vst2/${_header}"
                       "${_kalvo_vst2_dir}/pluginterfaces/vst2.x/${_header}" COPYONLY)
    endforeach()
    juce_set_vst2_sdk_path("${_kalvo_vst2_dir}")
elseif(DEFINED KALVO_VST2_SDK_PATH)
    juce_set_vst2_sdk_path("${KALVO_VST2_SDK_PATH}")
else()
    # Windows and macOS builds name their VST 2 header folder explicitly:
    # -DKALVO_VST2_SDK_PATH=<folder holding pluginterfaces/vst2.x>, e.g. a
    # checkout of the FST headers laid out like cmake/vst2.
    message(FATAL_ERROR "Set KALVO_VST2_SDK_PATH to a folder that holds pluginterfaces/vst2.x")
endif()
