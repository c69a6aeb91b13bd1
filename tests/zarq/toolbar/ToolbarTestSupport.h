#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace toolbartest
{
/** A scratch folder removed with everything in it. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("kalvo-presets-" + juce::String ((int) getpid()), {}, false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder()
    {
        // Links are removed, not followed (tests make link cycles).
        folder.deleteRecursively (false);
    }

    juce::File file (const juce::String& relativePath, const juce::String& content) const
    {
        const auto f = folder.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (content);
        return f;
    }

    const juce::File folder;
};

/** Makes file writes past `bytes` fail for the whole process while it lives,
    as on a full disk (root included). */
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

inline bool permissionsBindUs() { return geteuid() != 0; }

inline juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}

/** The first alert window in the modal stack, if any. */
inline juce::AlertWindow* findAlert()
{
    auto* manager = juce::ModalComponentManager::getInstance();

    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (i)))
            return alert;

    return nullptr;
}
} // namespace toolbartest
