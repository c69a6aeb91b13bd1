#pragma once

#include "zarq/editor/Editor.h"
#include "zarq/rendering/CachedImageComponent.h"

#include <atomic>
#include <memory>
#include <vector>

namespace testsupport
{
/** A cached component that fills its upper half with one colour and its lower
    half with another, and counts how often its image is drawn. */
class Swatch : public zarq::CachedImageComponent<juce::Component>
{
public:
    Swatch (juce::Colour upperColour, juce::Colour lowerColour)
    {
        setColours (upperColour, lowerColour);
    }

    /** Any thread; the image shows the colours after the next signalPaint(). */
    void setColours (juce::Colour upperColour, juce::Colour lowerColour)
    {
        upper = upperColour.getARGB();
        lower = lowerColour.getARGB();
    }

    juce::Colour getUpper() const { return juce::Colour (upper.load()); }
    juce::Colour getLower() const { return juce::Colour (lower.load()); }

    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override
    {
        ++imageDraws;

        {
            const juce::SpinLock::ScopedLockType sl (areaLock);
            lastArea = area;
        }

        auto lowerHalf = area;
        g.setColour (getUpper());
        g.fillRect (lowerHalf.removeFromTop (area.getHeight() / 2));
        g.setColour (getLower());
        g.fillRect (lowerHalf);
    }

    void paint (juce::Graphics& g) override
    {
        ++paintCalls;
        CachedImageComponent::paint (g);
    }

    /** With signalEveryTick set, the swatch asks for a redraw on every tick
        of the shared painter timer, as an animated widget does. */
    void handlePaint() override
    {
        if (signalEveryTick.load())
            signalPaint (true);

        CachedImageComponent::handlePaint();
    }

    std::atomic<bool> signalEveryTick { false };

    std::atomic<juce::uint32> upper { 0 }, lower { 0 };
    std::atomic<int> imageDraws { 0 };
    std::atomic<int> paintCalls { 0 };

    /** The area the last image drawing was given. */
    juce::Rectangle<int> getLastArea() const
    {
        const juce::SpinLock::ScopedLockType sl (areaLock);
        return lastArea;
    }

private:
    mutable juce::SpinLock areaLock;
    juce::Rectangle<int> lastArea;
};

struct SwatchPlacement
{
    juce::Colour upper, lower;
    juce::Rectangle<int> nativeBounds;
};

/** An editor that shows swatches at fixed design coordinates. It ends its
    constructor as the product editor does, attaching the OpenGL context only
    when asked to. */
class SwatchEditor : public zarq::Editor
{
public:
    SwatchEditor (juce::AudioProcessor& processorToEdit,
                  juce::Point<int> designSize,
                  const std::vector<SwatchPlacement>& placements,
                  bool attachContext,
                  float zoom)
        : zarq::Editor (processorToEdit)
    {
        for (const auto& placement : placements)
        {
            auto* swatch = swatches.emplace_back (std::make_unique<Swatch> (placement.upper, placement.lower)).get();
            nativeBounds.push_back (placement.nativeBounds);
            swatch->addCachedAndMakeVisible (&content, this, true);
        }

        if (attachContext)
            attachOpenGLContext();

        resizeMasterRenderer (designSize.x, designSize.y, true);
        setScaleFactorAsyncInternal (zoom);
        finishConstruction();
    }

    ~SwatchEditor() override
    {
        shutDownEditor();
    }

    void editorResized() override
    {
        ++layouts;

        for (size_t i = 0; i < swatches.size(); ++i)
            swatches[i]->setBounds (nativeBounds[i]);
    }

    /** True once every swatch draws through the OpenGL context. */
    bool allSwatchesUseOpenGL() const
    {
        for (const auto& swatch : swatches)
            if (! swatch->openGLInUse.load())
                return false;

        return ! swatches.empty();
    }

    std::vector<std::unique_ptr<Swatch>> swatches;
    std::vector<juce::Rectangle<int>> nativeBounds;
    int layouts = 0;
};
} // namespace testsupport
