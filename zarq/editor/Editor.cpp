#include "zarq/editor/Editor.h"

#include "zarq/rendering/FrameRequests.h"

namespace zarq
{
namespace
{
constexpr double asyncScaleDelaySeconds = 0.001;
constexpr int asyncScaleMaxIntervalMs = 10;
constexpr juce::uint32 keepAliveIntervalMs = 10000;
} // namespace

void Editor::BlackPane::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void Editor::BlackPane::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized)
        return;

    setSize (juce::jmax (0, getWidth(), component.getWidth()),
             juce::jmax (0, getHeight(), component.getHeight()));
}

Editor::Editor (juce::AudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      popUpDisplayManager (&content)
{
    if (auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        context.displayScale = (float) primary->scale;

    // The steady repaint renders a frame only when something asked for one
    // since the last; the framework renders on its own for its components'
    // repaints, resizes and visibility changes.
    repaintAction.action = [this] {
        if (! isVisible() || getWidth() <= 0 || getHeight() <= 0)
            return;

        // Without requests a frame still comes now and then, so that a frame
        // asked for before the context could draw it is never lost for good.
        const auto requests = FrameRequests::current();
        const auto now = juce::Time::getMillisecondCounter();

        // While a resize is under way every period renders: the surface is
        // cleared until the resize ends.
        if (requests == lastFrameRequests && ! context.resizing.load() && now - lastFrameTime < keepAliveIntervalMs)
            return;

        lastFrameRequests = requests;
        lastFrameTime = now;

        // A frame without a repaint: the framework paints none of its
        // components for it.
        context.openGLContext.triggerRepaint();
    };
    repaintAction.start ((int) (1000.0f / repaintRate));

    content.setVisible (true);
    addAndMakeVisible (content);
    context.watchFrameworkPainting (content);
    blackPane = std::make_unique<BlackPane>();
    content.addChildComponent (popUpDisplayManager.display.get());
    addComponentListener (blackPane.get());

    context.masterComponent = this;

    // (The constrainer's limits would make the editor count as resizable by
    // the host: that is set again after it.)
    setConstrainer (&ownSize);
    setResizable (false, false);
}

Editor::~Editor()
{
    // Normally done by the derived editor already; repeating it is harmless.
    shutDownEditor();
    setConstrainer (nullptr);
}

void Editor::OwnSize::checkBounds (juce::Rectangle<int>& bounds,
                                   const juce::Rectangle<int>&,
                                   const juce::Rectangle<int>&,
                                   bool,
                                   bool,
                                   bool,
                                   bool)
{
    bounds.setSize (editor.getOwnSize().getWidth(), editor.getOwnSize().getHeight());
}

juce::Rectangle<int> Editor::getOwnSize() const
{
    return initialising ? getLocalBounds() : getNativeSizeZoomed();
}

juce::Rectangle<int> Editor::getNativeSizeZoomed() const
{
    return juce::Rectangle<int> (0, 0, nativeWidth, nativeHeight).transformedBy (juce::AffineTransform::scale (scaleFactor));
}

juce::Rectangle<int> Editor::getMasterBounds()
{
    return { content.getX(), content.getY(), nativeWidth, nativeHeight };
}

void Editor::showBlackPane()
{
    blackPane->setBounds (0,
                          0,
                          juce::jmax (getWidth(), blackPane->getWidth()),
                          juce::jmax (getHeight(), blackPane->getHeight()));
    blackPane->setVisible (true);
    addChildComponent (blackPane.get());
    blackPane->toFront (false);
    context.frameworkLayerChanged();
}

void Editor::hideBlackPane()
{
    if (blackPane != nullptr)
        blackPane->setVisible (false);

    context.frameworkLayerChanged();
}

void Editor::resizeToNativeSize()
{
    const auto area = getNativeSizeZoomed();
    setSize (area.getWidth(), area.getHeight());
}

void Editor::setScaleFactor (float newScaleFactor)
{
    hostScaleFactor = newScaleFactor;
}

void Editor::applyZoom (float newScaleFactor)
{
    if (juce::approximatelyEqual (newScaleFactor, scaleFactor))
        return;

    if (! initialising)
    {
        showBlackPane();
        context.resizing = true;
    }

    scaleFactor = newScaleFactor;
    context.scaleFactor = newScaleFactor;
    content.setTransform (juce::AffineTransform::scale (newScaleFactor));

    if (initialising)
        return;

    nativeWidth = content.getWidth();
    nativeHeight = content.getHeight();
    resizeToNativeSize();
    masterRendererResized();
}

void Editor::setScaleFactorAsyncInternal (float newScaleFactor)
{
    asyncScaleActions.addAction (
        asyncScaleDelaySeconds,
        [this, newScaleFactor] { applyZoom (newScaleFactor); },
        asyncScaleMaxIntervalMs);
}

void Editor::resizeMasterRenderer (int width, int height, bool async)
{
    showBlackPane();
    nativeWidth = width;
    nativeHeight = height;
    resizeToNativeSize();

    if (initialising)
        return;

    if (async)
        signalAsyncResize();
    else
        masterRendererResized();

    repaintAction.start ((int) (1000.0f / repaintRate));
}

void Editor::resized()
{
    context.frameworkLayerChanged();

    if (initialising)
        return;

    layOutContent();
}

void Editor::layOutContent()
{
    content.setBounds (content.getX(), content.getY(), nativeWidth, nativeHeight);
    editorResized();
    masterRendererResized();
}

void Editor::attachOpenGLContext()
{
    context.attachTo (*this, this);
}

void Editor::finishConstruction()
{
    initialising = false;
    layOutContent();
}

void Editor::shutDownEditor()
{
    repaintAction.stop();
    context.detach();
    context.stopWatchingFrameworkPainting (content);

    // Sends the look-and-feel change notification when the editor had one.
    setLookAndFeel (nullptr);

    if (blackPane != nullptr)
        removeComponentListener (blackPane.get());
}
void Editor::resizeEnded()
{
    context.resizing = false;
    hideBlackPane();
    FrameRequests::request();
}

void Editor::displayScaleChanged()
{
    if (! initialising)
        layOutContent();
}

void EditorManager::applyZoomToAll (float scaleFactor)
{
    for (auto* editor : getInstances())
        if (isRegistered (editor))
            editor->applyZoom (scaleFactor);
}
} // namespace zarq
