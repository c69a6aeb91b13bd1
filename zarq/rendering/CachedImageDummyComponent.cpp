/*
 * Builds the placeholder: its name follows its owner's, it lets every mouse click through, and
 * painting goes to the stored paint function only when one was given.
 */
#include "zarq/rendering/CachedImageDummyComponent.h"

namespace zarq
{
CachedImageDummyComponent::CachedImageDummyComponent (juce::Component& ownerToUse, PaintFunction paint)
    : owner (ownerToUse),
      paintFunction (std::move (paint))
{
    setName ("DummyComponent for: " + owner.getName());
    setInterceptsMouseClicks (false, false);
}

CachedImageDummyComponent::~CachedImageDummyComponent() = default;

void CachedImageDummyComponent::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (paintFunction != nullptr)
        paintFunction (g, area);
}
} // namespace zarq
