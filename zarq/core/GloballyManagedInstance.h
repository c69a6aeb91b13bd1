#pragma once

#include <juce_core/juce_core.h>

namespace zarq
{
/** Base of every object served by a process-wide manager.

    It holds the one manager of ManagerType in the process (created by the
    first holder, destroyed with the last) and, when registerOnConstruction is
    true, is listed in it from the end of this base's construction until this
    base's destruction. Objects that must be fully built before the manager
    may call them register themselves with registerWithManager() instead. */
template <typename InstanceType, typename ManagerType, bool registerOnConstruction>
class GloballyManagedInstance
{
public:
    GloballyManagedInstance()
    {
        registered = true;

        if constexpr (registerOnConstruction)
            registerWithManager();
    }

    virtual ~GloballyManagedInstance()
    {
        if (registered)
            unregisterFromManager();
    }

    /** Lists this object in its manager (no effect when already listed). */
    void registerWithManager() { manager->registerInstance (asInstance()); }

    /** Takes this object out of its manager's list. Because the manager's
        walk holds the list lock, once this returns no walk is calling this
        object any more. */
    void unregisterFromManager() { manager->unregisterInstance (asInstance()); }

    bool isRegisteredWithManager() const { return manager->isRegistered (asInstance()); }

    juce::SharedResourcePointer<ManagerType> manager;
    bool registered = false;

private:
    // The enclosing object's address is the manager's key for this object. It
    // is taken while the object is still being built or already being torn
    // down, when the dynamic type is not yet (or no longer) the derived one:
    // that is a valid static downcast, but the sanitizer's vptr check, which
    // looks at the dynamic type, cannot tell.
#if defined(__GNUC__) || defined(__clang__)
    __attribute__ ((no_sanitize ("vptr")))
#endif
    InstanceType*
        asInstance() noexcept
    {
        return static_cast<InstanceType*> (this);
    }

#if defined(__GNUC__) || defined(__clang__)
    __attribute__ ((no_sanitize ("vptr")))
#endif
    const InstanceType*
        asInstance() const noexcept
    {
        return static_cast<const InstanceType*> (this);
    }

    JUCE_DECLARE_NON_COPYABLE (GloballyManagedInstance)
};
} // namespace zarq
