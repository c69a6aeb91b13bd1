// The clip light: the frame a sequence of levels and clicks leaves, and how
// it hands its picture and its click area to its parent.

#include "zarq/widgets/PeakIndicator.h"

#include "support/MouseEvents.h"
#include "support/SwatchEditor.h"
#include "support/TestAudioProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace peak_indicator_test
{
namespace
{
using zarq::FilmStrip::PeakIndicator;
using Tap = zarq::GainTap<float>;

/** A level from the tap, or a click when empty. */
struct Event
{
    // Empty means the event is a click, not a level.
    std::optional<float> level;
    // The expected state after the event, which the frame index must match too.
    int state;
    // Whether the event should mark the painter's image for redrawing.
    bool redrawn;
};

Event level (float value, int state, bool redrawn) { return { value, state, redrawn }; }
Event click (int state, bool redrawn) { return { std::nullopt, state, redrawn }; }

struct LightCase
{
    const char* name;
    std::vector<Event> events;
};

std::ostream& operator<< (std::ostream& os, const LightCase& c) { return os << c.name; }

class PeakIndicatorSequences : public ::testing::TestWithParam<LightCase>
{
};

TEST_P (PeakIndicatorSequences, ShowTheFrameOfTheLightsState)
{
    PeakIndicator light;
    // A 300-pixel-high strip split into 3 frames, one for each state.
    light.setImage (juce::Image (juce::Image::ARGB, 100, 300, true), 3);

    Tap tap { 0.0f };
    light.setTapToRead (tap);

    for (size_t i = 0; i < GetParam().events.size(); ++i)
    {
        const auto& event = GetParam().events[i];
        // The flag is cleared before each event so the check sees only that event's redraw.
        light.painter.imagePainter.imageDirty = false;

        // Levels go straight to the reader's onValue, skipping the tap's tick delay.
        if (event.level)
            light.reader->onValue (*event.level);
        else
            light.mouseDown (testsupport::makeMouseEvent (light, {}));

        EXPECT_EQ (light.state.load(), event.state) << "event " << i;
        EXPECT_EQ (light.painter.frameIndex.load(), event.state) << "event " << i;
        EXPECT_EQ (light.painter.imagePainter.imageDirty.load(), event.redrawn) << "event " << i << ": a redraw only on a change";
    }
}

// States: 0 off, 1 held (clipped since the last click), 2 clipping now.
INSTANTIATE_TEST_SUITE_P (Events,
                          PeakIndicatorSequences,
                          ::testing::Values (LightCase { "ClipThenHoldUntilClicked",
                                                         { level (1.2f, 2, true), level (0.5f, 1, true), level (0.5f, 1, false),
                                                           click (0, true), level (0.5f, 0, false) } },
                                             LightCase { "FullScaleClipsJustBelowDoesNot",
                                                         { level (0.9999f, 0, false), level (1.0f, 2, true), level (0.9999f, 1, true) } },
                                             LightCase { "ClickWhileClippingShowsOffUntilTheNextLevel",
                                                         { level (1.5f, 2, true), click (0, true), level (1.5f, 2, true) } },
                                             LightCase { "ClicksWhenOffChangeNothing",
                                                         { click (0, false), click (0, false), level (0.2f, 0, false) } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (PeakIndicator, LevelsArriveThroughTheTapAndAnotherTapKeepsTheState)
{
    PeakIndicator light;
    light.setImage (juce::Image (juce::Image::ARGB, 100, 300, true), 3);
    Tap first { 0.0f }, second { 0.0f };
    light.setTapToRead (first);

    // Two ticks after the push, the 1.1 peak has reached the light, which is above full scale.
    first.pushBlockPeak (1.1f);
    first.tick();
    first.tick();
    ASSERT_EQ (light.state.load(), PeakIndicator::clipping);

    // Switching taps drops the reader from the first tap and adds one to the second.
    light.setTapToRead (second);
    EXPECT_EQ (first.getNumReaders(), 0);
    EXPECT_EQ (second.getNumReaders(), 1);

    // The second tap delivers a level below full scale, so the light drops from clipping to held,
    // not to off.
    second.tick();
    EXPECT_EQ (light.state.load(), PeakIndicator::held) << "the light stays latched across taps";
}

/** A parent under a master renderer, as the gain strip is once the editor
    has placed it. */
struct PlacedLight
{
    PlacedLight()
    {
        // The 53-pixel-wide parent holds the light at x 27 to 53 and y 32 to 58.
        parent.setBounds (0, 0, 53, 200);
        parent.setVisible (true);
        light.setBounds (27, 32, 26, 26);
        parent.addAndMakeVisible (light);
    }

    testsupport::TestAudioProcessor processor;
    testsupport::SwatchEditor editor { processor, { 400, 300 }, {}, false, 1.0f };
    juce::Component parent;
    PeakIndicator light;
};

TEST (PeakIndicator, JoiningARendererHandsPictureAndClicksToTheParent)
{
    PlacedLight placed;
    // The light is made click-transparent before joining, so its clickThrough takes on that
    // setting.
    placed.light.setInterceptsMouseClicks (false, false);
    // Joining detaches and hides the light and hands its painter and clickThrough to the parent
    // with the light's bounds.
    placed.light.addCachedAndMakeVisible (&placed.parent, &placed.editor, true);

    EXPECT_TRUE (placed.light.detached);
    EXPECT_FALSE (placed.light.isVisible());
    EXPECT_EQ (placed.light.painter.getParentComponent(), &placed.parent);
    EXPECT_EQ (placed.light.clickThrough.getParentComponent(), &placed.parent);
    EXPECT_EQ (placed.light.painter.getBounds(), placed.light.getBounds());
    EXPECT_EQ (placed.light.clickThrough.getBounds(), placed.light.getBounds());
    // The clickThrough is the parent's last child, so it sits on top for hit-testing.
    EXPECT_EQ (placed.parent.getChildComponent (placed.parent.getNumChildComponents() - 1), &placed.light.clickThrough);

    // A light that takes no clicks leaves them to its parent.
    bool onSelf = true, onChildren = true;
    placed.light.clickThrough.getInterceptsMouseClicks (onSelf, onChildren);
    EXPECT_FALSE (onSelf);
    EXPECT_FALSE (onChildren);
    // Point (30,40) lies inside the light's bounds, yet the hit goes to the parent itself.
    EXPECT_EQ (placed.parent.getComponentAt (30, 40), &placed.parent);
}

TEST (PeakIndicator, APlacedLightTakingClicksIsClearedThroughItsClickThrough)
{
    PlacedLight placed;
    placed.light.addCachedAndMakeVisible (&placed.parent, &placed.editor, true);
    // Dropping the reader leaves levelArrived as the only source of levels; 2.0 sets the light to
    // clipping.
    placed.light.reader.reset();
    placed.light.levelArrived (2.0f);

    auto* hit = placed.parent.getComponentAt (30, 40);
    ASSERT_EQ (hit, &placed.light.clickThrough);
    // A mouseDown on the clickThrough, at a position local to it, clears the light to off.
    hit->mouseDown (testsupport::makeMouseEvent (*hit, { 3.0f, 8.0f }));
    EXPECT_EQ (placed.light.state.load(), PeakIndicator::off);
}

TEST (PeakIndicator, PictureAndClickAreaFollowTheLightWhenItMovesOrResizes)
{
    PlacedLight placed;
    placed.light.addCachedAndMakeVisible (&placed.parent, &placed.editor, true);

    placed.light.setTopLeftPosition (27, 36);
    EXPECT_EQ (placed.light.painter.getBounds(), juce::Rectangle<int> (27, 36, 26, 26));
    EXPECT_EQ (placed.light.clickThrough.getBounds(), juce::Rectangle<int> (27, 36, 26, 26));

    placed.light.setBounds (29, 36, 28, 28);
    EXPECT_EQ (placed.light.painter.getBounds(), juce::Rectangle<int> (29, 36, 28, 28));
    EXPECT_EQ (placed.light.clickThrough.getBounds(), juce::Rectangle<int> (29, 36, 28, 28));
}

TEST (PeakIndicator, BeforeJoiningARendererItShowsItsPainterItself)
{
    PeakIndicator light;
    EXPECT_EQ (light.getName(), "Film Strip Peak Indicator");
    EXPECT_EQ (light.painter.getName(), "Film Strip Painter");
    EXPECT_EQ (light.painter.getParentComponent(), &light);

    light.setBounds (10, 10, 26, 26);
    // Before joining, the painter fills the light from its own local origin.
    EXPECT_EQ (light.painter.getBounds(), juce::Rectangle<int> (26, 26));

    bool onSelf = true, onChildren = true;
    // The painter takes no clicks, so clicks reach the light itself.
    light.painter.getInterceptsMouseClicks (onSelf, onChildren);
    EXPECT_FALSE (onSelf);
    EXPECT_FALSE (onChildren);
}
} // namespace
} // namespace peak_indicator_test
