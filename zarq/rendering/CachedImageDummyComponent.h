#pragma once

#include "zarq/rendering/CachedImageComponent.h"

#include <functional>

namespace zarq
{
/** A cached-image stand-in for another component: it is placed where its
    owner is (by its user) and draws through a paint function, so that its
    owner's content is shown while the owner itself is hidden. It never takes
    mouse clicks. Without a paint function its image stays transparent. */
class CachedImageDummyComponent : public CachedImageComponent<juce::Component>
{
public:
    using PaintFunction = std::function<void (juce::Graphics&, juce::Rectangle<int>)>;

    explicit CachedImageDummyComponent (juce::Component& owner, PaintFunction paint = nullptr);
    ~CachedImageDummyComponent() override;

    /** Message thread or OpenGL thread. */
    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;

    juce::Component& owner;

    /** Set before the placeholder is first drawn; not changed afterwards. */
    PaintFunction paintFunction;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedImageDummyComponent)
};
} // namespace zarq
