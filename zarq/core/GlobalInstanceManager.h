#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace zarq
{
/** A lock-protected list of registered objects, in registration order and
    without duplicates. The objects are not owned.

    Process-wide managers derive from this and are shared through
    juce::SharedResourcePointer, so one list exists per manager type. */
template <typename InstanceType, typename LockType = juce::SpinLock>
class GlobalInstanceManager
{
public:
    GlobalInstanceManager() = default;
    virtual ~GlobalInstanceManager() = default;

    /** Appends the object unless it is already listed. Any thread. */
    void registerInstance (InstanceType* instance)
    {
        const typename LockType::ScopedLockType sl (lock);

        if (std::find (instances.begin(), instances.end(), instance) == instances.end())
            instances.push_back (instance);
    }

    /** Removes the object, keeping the order of the others; an object that
        is not listed is ignored. Any thread. */
    void unregisterInstance (InstanceType* instance)
    {
        const typename LockType::ScopedLockType sl (lock);

        const auto found = std::find (instances.begin(), instances.end(), instance);

        if (found != instances.end())
            instances.erase (found);
    }

    bool isRegistered (const InstanceType* instance) const
    {
        const typename LockType::ScopedLockType sl (lock);
        return std::find (instances.begin(), instances.end(), instance) != instances.end();
    }

    int getNumInstances() const
    {
        const typename LockType::ScopedLockType sl (lock);
        return (int) instances.size();
    }

    /** A copy of the list, taken under the lock: for walks that do more than
        a moment's work per object, which must not hold the lock meanwhile. */
    std::vector<InstanceType*> getInstances() const
    {
        const typename LockType::ScopedLockType sl (lock);
        return instances;
    }

    /** Guards instances. A short walk may hold it for the whole walk (an
        object unregistered meanwhile is then not called after it returns);
        a longer one walks a copy (getInstances()). */
    LockType lock;
    std::vector<InstanceType*> instances;

private:
    JUCE_DECLARE_NON_COPYABLE (GlobalInstanceManager)
};
} // namespace zarq
