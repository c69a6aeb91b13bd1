// The framework's plug-in hosting classes (VSTPluginFormat, VST3PluginFormat,
// LV2PluginFormat) for the tests and tools that load the built plug-ins as a
// host does. The plug-ins' shared code is compiled without them: a plug-in
// never hosts one, and the LV2 hosting libraries they bring (lilv, serd, sord)
// would sit in every binary beside the host's own copies.
//
// The framework compiles these classes inside its audio-processors module
// source when a JUCE_PLUGINHOST_* switch is on; this unit compiles only the
// formats' own sources, with the few definitions they expect to find before
// them in that module source. Everything else of the module (AudioProcessor,
// AudioPluginFormat, PluginDescription...) comes from the shared code, whose
// declarations are the same: the switches only add the format classes.

#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#if ! (JUCE_PLUGINHOST_VST || JUCE_PLUGINHOST_VST3 || JUCE_PLUGINHOST_LV2)
#error "The hosting library is built with at least one JUCE_PLUGINHOST_* switch on"
#endif

#if JUCE_PLUGINHOST_VST || JUCE_PLUGINHOST_VST3
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>
#undef KeyPress
#endif

namespace juce
{
#if JUCE_PLUGINHOST_VST
/** Whether a scan already found a plug-in like `desc`. */
static bool arrayContainsPlugin (const OwnedArray<PluginDescription>& list, const PluginDescription& desc)
{
    for (auto* p : list)
        if (p->isDuplicateOf (desc))
            return true;

    return false;
}
#endif

/** Runs `callback` on the message thread and waits for it (at once when the
    caller holds the message manager's lock). Internal to this unit. */
template <typename Callback>
static void callOnMessageThread (Callback&& callback)
{
    if (MessageManager::getInstance()->existsAndIsLockedByCurrentThread())
    {
        callback();
        return;
    }

    WaitableEvent done;
    MessageManager::callAsync ([&callback, &done] {
        callback();
        done.signal();
    });
    done.wait();
}
} // namespace juce

#include <juce_audio_processors/format_types/juce_LegacyAudioParameter.cpp>
#include <juce_audio_processors/utilities/juce_FlagCache.h>

#include <juce_audio_processors/format_types/juce_LV2PluginFormat.cpp>
#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>
#include <juce_audio_processors/format_types/juce_VSTPluginFormat.cpp>
