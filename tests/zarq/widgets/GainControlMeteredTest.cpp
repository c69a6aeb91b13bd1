// The metered gain strip: its layout, how it follows the stage's channel
// count, which press clears what, and what it shows on the OpenGL path of an
// editor while a gain stage processes audio on another thread.

#include "zarq/widgets/GainControlMetered.h"

#include "BinaryData.h"
#include "editor/EditorLayout.h"
#include "zarq/editor/Editor.h"

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"
#include "support/SwatchEditor.h"
#include "support/TestAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace gain_control_metered_test
{
namespace
{
using Strip = zarq::GainControlMetered<zarq::APVTSComponent<zarq::FilmStrip::FloatingImageSlider>>;
using Stage = zarq::GainProcessor<float, true>;

/** A processor with the two gain parameters (dB, -100 to 18) and two
    metered gain stages. */
class StripProcessor : public testsupport::TestAudioProcessor
{
public:
    StripProcessor()
        : parameters (*this, nullptr, "KOVU", makeLayout())
    {
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        for (const auto* id : { "inputGain", "outputGain" })
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                     juce::NormalisableRange<float> (-100.0f, 18.0f, 0.1f), 0.0f));

        return layout;
    }

    juce::AudioProcessorValueTreeState parameters;
    Stage inputStage, outputStage;
};

/** Streams stereo blocks of a 441 Hz sine (its crests land on samples, so
    amplitude 1 peaks at exactly full scale) through a stage on its own
    thread, at about the real-time rate. */
class AudioFeed
{
public:
    explicit AudioFeed (Stage& stageToFeed)
        : stage (stageToFeed),
          thread ([this] { run(); })
    {
    }

    ~AudioFeed()
    {
        stopping = true;
        thread.join();
    }

    /** Any thread: the sine's amplitude per channel from the next block on. */
    void setAmplitudes (float left, float right)
    {
        amplitudes[0] = left;
        amplitudes[1] = right;
    }

    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        constexpr int blockSize = 441;
        juce::AudioBuffer<float> buffer (2, blockSize);

        while (! stopping.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, amplitudes[channel].load() * (float) std::sin (juce::MathConstants<double>::twoPi * (double) (i % 100) / 100.0));

            juce::dsp::AudioBlock<float> block (buffer);
            stage.process (block);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    Stage& stage;
    std::atomic<float> amplitudes[2] { { 0.0f }, { 0.0f } };
    std::atomic<bool> stopping { false };
    std::thread thread;
};

//==============================================================================
struct Placement
{
    const char* child;
    juce::Rectangle<int> bounds;
};

std::vector<Placement> placementsOf (const Strip& strip)
{
    return { { "leftMeter", strip.leftMeter.getBounds() }, { "rightMeter", strip.rightMeter.getBounds() }, { "leftPeak", strip.leftPeak.getBounds() }, { "rightPeak", strip.rightPeak.getBounds() }, { "fader", strip.fader.getBounds() }, { "levelDisplay", strip.levelDisplay.getBounds() }, { "valueBox", strip.valueBox.getBounds() } };
}

struct LayoutCase
{
    juce::Point<int> size;
    std::vector<Placement> expected;
};

std::ostream& operator<< (std::ostream& os, const LayoutCase& c) { return os << c.size.x << "x" << c.size.y; }

class GainControlMeteredLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (GainControlMeteredLayout, PlacesTheSevenChildrenAndScalesTheDragToTheFader)
{
    StripProcessor processor;
    Strip strip (processor.inputStage, processor.parameters, "inputGain");
    strip.setBounds (10, 10, GetParam().size.x, GetParam().size.y);

    const auto placed = placementsOf (strip);

    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ (placed[i].bounds, GetParam().expected[i].bounds) << placed[i].child;

    EXPECT_EQ (strip.fader.getMouseDragSensitivity(), strip.fader.getHeight());
}

/** A strip of the editor's layout and where its children go in it. */
LayoutCase editorStrip (bool overview)
{
    const auto bounds = EditorLayout::window (overview).strips[0];
    const zarq::GainStripLayout l (bounds.getWidth(), bounds.getHeight());
    return { { bounds.getWidth(), bounds.getHeight() },
             { { "leftMeter", l.leftMeter }, { "rightMeter", l.rightMeter }, { "leftPeak", l.leftPeak }, { "rightPeak", l.rightPeak }, { "fader", l.fader }, { "levelDisplay", l.levelDisplay }, { "valueBox", l.valueBox } } };
}

// The strip sizes of the editor's two layouts.
INSTANTIATE_TEST_SUITE_P (EditorSizes,
                          GainControlMeteredLayout,
                          ::testing::Values (editorStrip (false), editorStrip (true)),
                          [] (const auto& testInfo) { return std::to_string (testInfo.param.size.x) + "x" + std::to_string (testInfo.param.size.y); });

TEST (GainControlMetered, BuildsItsChildrenForTheParameter)
{
    StripProcessor processor;
    Strip strip (processor.outputStage, processor.parameters, "outputGain");

    EXPECT_EQ (strip.leftMeter.getName(), "left meter outputGain");
    EXPECT_EQ (strip.rightMeter.getName(), "right meter outputGain");
    EXPECT_EQ (strip.fader.parameterID, "outputGain");
    EXPECT_EQ (strip.valueBox.parameterID, "outputGain");
    EXPECT_EQ (strip.valueBox.getFont().getHeight(), 11.0f);
    EXPECT_FALSE (strip.fader.getVelocityBasedMode());
    EXPECT_EQ (strip.fader.displayRange.start, -100.0f);
    EXPECT_EQ (strip.fader.displayRange.end, 18.0f);
    EXPECT_EQ (&strip.taps, &processor.outputStage.taps);
}

/** How many readers each of the stage's first two taps has. */
std::pair<int, int> readerCounts (Stage& stage)
{
    return { stage.taps.taps[0]->getNumReaders(), stage.taps.taps[1]->getNumReaders() };
}

TEST (GainControlMetered, MetersLightsAndReadOutFollowTheStagesChannelCount)
{
    StripProcessor processor;
    auto strip = std::make_unique<Strip> (processor.inputStage, processor.parameters, "inputGain");

    // Per side: a meter, a light and one of the read-out's readers.
    EXPECT_EQ (readerCounts (processor.inputStage), std::make_pair (3, 3));

    struct Step
    {
        juce::uint32 channels;
        std::pair<int, int> readers;
    };

    for (const auto& step : { Step { 1, { 6, 0 } }, Step { 2, { 3, 3 } }, Step { 0, { 6, 0 } }, Step { 4, { 3, 3 } } })
    {
        processor.inputStage.prepare ({ 44100.0, 441, step.channels });
        testsupport::runMessageLoopUntil ([&] { return readerCounts (processor.inputStage) == step.readers; }, 5000);
        EXPECT_EQ (readerCounts (processor.inputStage), step.readers) << step.channels << " channels";
    }

    // The right-hand side now reads tap 1 and the left tap 0.
    processor.inputStage.taps.taps[1]->pushBlockPeak (1.5f);
    processor.inputStage.taps.taps[1]->tick();
    processor.inputStage.taps.taps[1]->tick();
    EXPECT_EQ (strip->rightMeter.level.load(), 1.0f);
    EXPECT_EQ (strip->leftMeter.level.load(), 0.0f);
    EXPECT_EQ (strip->rightPeak.state.load(), zarq::FilmStrip::PeakIndicator::clipping);
    EXPECT_EQ (strip->leftPeak.state.load(), zarq::FilmStrip::PeakIndicator::off);

    strip.reset();
    EXPECT_EQ (readerCounts (processor.inputStage), std::make_pair (0, 0));
}

// One sample of NaN or infinity in a block of silence: the meter falls back
// to silence in its normal fall time, the clip light goes from clipping to
// held, and the read-out shows a number; a press clears light and read-out,
// and they stay clear in the silence that follows.
TEST (GainControlMetered, AStrayNonFiniteSampleIsShownAsAnOverThatPasses)
{
    using Light = zarq::FilmStrip::PeakIndicator;

    for (const auto sample : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        StripProcessor processor;
        processor.inputStage.prepare ({ 44100.0, 441, 2 });
        Strip strip (processor.inputStage, processor.parameters, "inputGain");
        auto& tap = *processor.inputStage.taps.taps[0];

        juce::AudioBuffer<float> buffer (2, 441);
        const auto processBlock = [&] (float firstSample) {
            buffer.clear();
            buffer.setSample (0, 0, firstSample);
            juce::dsp::AudioBlock<float> block (buffer);
            processor.inputStage.process (block);
            tap.tick();
        };

        const auto readOutIsANumber = [&strip] {
            const auto text = strip.levelDisplay.getText();
            return text == "-inf" || (text.containsOnly ("+-.0123456789") && text.isNotEmpty());
        };

        processBlock (sample);
        processBlock (0.0f);

        // The meters' fall lasts 36 ticks.
        for (int i = 0; i < 36; ++i)
            processBlock (0.0f);

        EXPECT_EQ (strip.leftMeter.level.load(), 0.0f) << sample;
        EXPECT_NE (strip.leftPeak.state.load(), (int) Light::clipping) << sample;
        EXPECT_TRUE (readOutIsANumber()) << sample << ": " << strip.levelDisplay.getText();

        const auto press = testsupport::makeMouseEvent (strip, { 2.0f, 2.0f });
        strip.leftPeak.mouseDown (press);
        strip.levelDisplay.mouseDown (press);

        for (int i = 0; i < 4; ++i)
            processBlock (0.0f);

        EXPECT_EQ (strip.leftPeak.state.load(), (int) Light::off) << sample;
        EXPECT_EQ (strip.levelDisplay.getText(), "-inf") << sample;
    }
}

//==============================================================================
/** Three solid frames: off, held, clipping. */
const juce::Colour offColour (0xff2040ff), heldColour (0xffffa000), clipColour (0xffff00ff);

juce::Image makeTestLightStrip()
{
    juce::Image strip (juce::Image::ARGB, 100, 300, true);
    juce::Graphics g (strip);

    for (const auto& [row, colour] : { std::make_pair (0, offColour), std::make_pair (1, heldColour), std::make_pair (2, clipColour) })
    {
        g.setColour (colour);
        g.fillRect (0, row * 100, 100, 100);
    }

    return strip;
}

juce::Image picture (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

/** An editor showing the input and the output strip as the product's
    editor places them, with the OpenGL context attached. */
class StripEditor : public zarq::Editor
{
public:
    StripEditor (StripProcessor& processorToEdit, juce::Image lightStrip)
        : zarq::Editor (processorToEdit),
          input (processorToEdit.inputStage, processorToEdit.parameters, "inputGain"),
          output (processorToEdit.outputStage, processorToEdit.parameters, "outputGain")
    {
        // The product's strips lie on a background picture drawn as a
        // cached component, under the labels the framework paints.
        backdrop.addCachedAndMakeVisible (&content, this, true);

        for (auto* strip : { &input, &output })
        {
            strip->fader.setImage (picture (KalvoBinaryData::Back_Slider_Cropped_png, KalvoBinaryData::Back_Slider_Cropped_pngSize));
            strip->leftPeak.setImage (lightStrip, 3);
            strip->rightPeak.setImage (lightStrip, 3);
            strip->addCachedAndMakeVisible (&content, this, true);
        }

        attachOpenGLContext();
        resizeMasterRenderer (designSize.x, designSize.y, true);
        setScaleFactorAsyncInternal (1.0f);
        finishConstruction();
    }

    ~StripEditor() override { shutDownEditor(); }

    void editorResized() override
    {
        backdrop.setBounds (0, 0, designSize.x, designSize.y);
        input.setBounds (10, 10, 53, 880);
        output.setBounds (110, 10, 53, 880);
    }

    bool drawsThroughOpenGL() const
    {
        for (const auto* strip : { &input, &output })
            for (const auto* meter : { &strip->leftMeter, &strip->rightMeter })
                if (! meter->openGLInUse.load() || ! meter->overlay.openGLInUse.load())
                    return false;

        return backdrop.openGLInUse.load();
    }

    static constexpr juce::Point<int> designSize { 180, 900 };

    testsupport::Swatch backdrop { juce::Colour (0xff3a3a3a), juce::Colour (0xff3a3a3a) };
    Strip input, output;
};

/** The strip editor on the screen, drawing through OpenGL, with the input
    stage fed by an audio thread. */
class GainControlMeteredOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KALVO_SKIP_WITHOUT_DISPLAY();

        processor.inputStage.prepare ({ 44100.0, 441, 2 });
        processor.outputStage.prepare ({ 44100.0, 441, 2 });
    }

    void TearDown() override
    {
        testsupport::closeCheckingOpenGLErrors (probe, editor);
        feed.reset();
    }

    void openEditor (juce::Image lightStrip = makeTestLightStrip())
    {
        editor = std::make_unique<StripEditor> (processor, lightStrip);
        probe = std::make_unique<testsupport::OpenGLProbe> (*editor);
        testsupport::showOnDesktop (*editor, { 60, 40 });

        // The black pane that covers the editor while it is laid out goes a
        // moment after the last resize; until then it takes the mouse.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor->drawsThroughOpenGL() && ! editor->context.resizing.load() && ! editor->blackPane->isVisible(); },
                                                       10000));
        ASSERT_TRUE (probe->waitForFrames (2));
    }

    void startAudio() { feed = std::make_unique<AudioFeed> (processor.inputStage); }

    juce::Image capture() const { return testsupport::captureScreenArea (editor->getScreenBounds()); }

    /** The captured colour at a point of a component (its local coordinates). */
    juce::Colour colourAt (const juce::Image& shot, const juce::Component& component, juce::Point<int> local) const
    {
        const auto at = component.getScreenPosition() - editor->getScreenPosition() + local;
        return shot.getPixelAt (at.x, at.y);
    }

    /** The centre colour of a light's picture. */
    juce::Colour lightColour (const juce::Image& shot, zarq::FilmStrip::PeakIndicator& light) const
    {
        return colourAt (shot, light.painter, light.painter.getLocalBounds().getCentre());
    }

    /** Pumps the message loop until a capture satisfies check. On failure
        the last capture is kept for a look (meters-<test name>.png in
        KALVO_SCREENSHOT_DIR, when that is set). */
    template <typename Check>
    bool waitForScreen (Check&& check, int timeoutMs = 20000)
    {
        // A capture blocks the message thread; between two of them the taps'
        // timers and the frames get time to move on.
        juce::Image last;
        const auto shown = testsupport::runMessageLoopUntil ([&] {
            testsupport::runMessageLoopFor (150);
            last = capture();
            return check (last);
        },
                                                             timeoutMs);

        if (! shown && last.isValid())
            testsupport::keepScreenshot (last, "meters-" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") + ".png");

        return shown;
    }

    StripProcessor processor;
    std::unique_ptr<AudioFeed> feed;
    std::unique_ptr<StripEditor> editor;
    std::unique_ptr<testsupport::OpenGLProbe> probe;
};

const juce::Colour meterBackground (0xff1c1c1c), meterRed (0xffb60000);

TEST_F (GainControlMeteredOnScreen, FullScaleSineFillsTheBarAndLightsTheClipLightThenSilenceLetsTheBarFallAndTheReadOutHold)
{
    openEditor();
    startAudio();
    auto& strip = editor->input;

    // Row 10 of 744 lies in the red zone, clear of the border and the markers.
    const auto top = [&] (const juce::Image& shot, zarq::VectorMeter& meter) { return colourAt (shot, meter, { meter.getWidth() / 2, 10 }); };

    feed->setAmplitudes (1.0f, 1.0f);
    EXPECT_TRUE (waitForScreen ([&] (const juce::Image& shot) {
        return testsupport::coloursMatch (top (shot, strip.leftMeter), meterRed) && testsupport::coloursMatch (top (shot, strip.rightMeter), meterRed)
               && testsupport::coloursMatch (lightColour (shot, strip.leftPeak), clipColour)
               && testsupport::coloursMatch (lightColour (shot, strip.rightPeak), clipColour);
    })) << "a 0 dBFS sine reaches the top rows and lights both clip lights";
    EXPECT_EQ (strip.levelDisplay.getText(), "+0.0");

    feed->setAmplitudes (0.0f, 0.0f);
    const auto framesBefore = probe->frames.load();
    EXPECT_TRUE (waitForScreen ([&] (const juce::Image& shot) {
        return testsupport::coloursMatch (top (shot, strip.leftMeter), meterBackground)
               && testsupport::coloursMatch (colourAt (shot, strip.leftMeter, { 9, 700 }), meterBackground)
               && testsupport::coloursMatch (lightColour (shot, strip.leftPeak), heldColour)
               && testsupport::coloursMatch (lightColour (shot, strip.rightPeak), heldColour);
    })) << "silence lets the bar fall to nothing and the lights hold; frames drawn meanwhile: "
        << probe->frames.load() - framesBefore
        << ", meter levels " << strip.leftMeter.level.load() << " " << strip.rightMeter.level.load();
    EXPECT_EQ (strip.levelDisplay.getText(), "+0.0") << "the read-out holds the maximum";

    // The output stage was never fed.
    const auto shot = capture();
    EXPECT_TRUE (testsupport::coloursMatch (top (shot, editor->output.leftMeter), meterBackground));
    EXPECT_TRUE (testsupport::coloursMatch (lightColour (shot, editor->output.leftPeak), offColour));
}

/** A press (and release) at a point of the strip, dispatched by the window
    as the operating system's would be. */
void pressAt (juce::Component& editor, juce::Component& strip, juce::Point<int> local)
{
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto at = (strip.getScreenPosition() - editor.getScreenPosition() + local).toFloat();
    const auto send = [&] (juce::ModifierKeys mods) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    send ({});
    send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    send ({});
}

struct PressCase
{
    const char* where;
    std::function<juce::Point<int> (Strip&)> point;
    bool clears;
};

std::ostream& operator<< (std::ostream& os, const PressCase& c) { return os << c.where; }

class GainControlMeteredPresses : public GainControlMeteredOnScreen,
                                  public ::testing::WithParamInterface<PressCase>
{
};

TEST_P (GainControlMeteredPresses, ClearBothLightsAndTheReadOutOnlyOutsideTheFaderAndTheValueBox)
{
    openEditor();
    auto& strip = editor->input;

    // Silence on the taps keeps the lights latched and the read-out held.
    strip.leftPeak.levelArrived (1.5f);
    strip.rightPeak.levelArrived (1.5f);
    strip.levelDisplay.candidate = 0.5f;
    strip.levelDisplay.checkForNewValue();
    const auto gainBefore = processor.parameters.getParameter ("inputGain")->getValue();

    pressAt (*editor, strip, GetParam().point (strip));
    testsupport::runMessageLoopFor (80);

    const auto cleared = strip.leftPeak.state.load() == zarq::FilmStrip::PeakIndicator::off
                         && strip.rightPeak.state.load() == zarq::FilmStrip::PeakIndicator::off
                         && strip.levelDisplay.getText() == "-inf";
    const auto untouched = strip.leftPeak.state.load() != zarq::FilmStrip::PeakIndicator::off
                           && strip.rightPeak.state.load() != zarq::FilmStrip::PeakIndicator::off
                           && strip.levelDisplay.getText() == "-6.0";

    EXPECT_TRUE (GetParam().clears ? cleared : untouched)
        << "lights " << strip.leftPeak.state.load() << " " << strip.rightPeak.state.load() << ", read-out " << strip.levelDisplay.getText();
    EXPECT_EQ (processor.parameters.getParameter ("inputGain")->getValue(), gainBefore) << "a single press moves no gain";
}

INSTANTIATE_TEST_SUITE_P (Places,
                          GainControlMeteredPresses,
                          ::testing::Values (PressCase { "LeftLight", [] (Strip& s) { return s.leftPeak.getBounds().getCentre(); }, true },
                                             PressCase { "RightLight", [] (Strip& s) { return s.rightPeak.getBounds().getCentre(); }, true },
                                             PressCase { "ReadOut", [] (Strip& s) { return s.levelDisplay.getBounds().getCentre(); }, true },
                                             PressCase { "BareTopEdge", [] (Strip& s) { return juce::Point<int> (s.getWidth() / 2, 2); }, true },
                                             PressCase { "LeftMeter", [] (Strip& s) { return s.leftMeter.getBounds().getCentre(); }, false },
                                             PressCase { "FaderCentre", [] (Strip& s) { return s.fader.getBounds().getCentre(); }, false },
                                             PressCase { "ValueBox", [] (Strip& s) { return s.valueBox.getBounds().getCentre(); }, false }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.where); });

TEST_F (GainControlMeteredOnScreen, ScreenCaptureAtThreeLevels)
{
    openEditor (picture (KalvoBinaryData::Indicator_light_png, KalvoBinaryData::Indicator_light_pngSize));
    startAudio();
    auto& strip = editor->input;

    struct Level
    {
        float amplitude;
        int colouredRow, emptyRow;
        juce::Colour colour;
    };

    // -20 dB reaches row 326 of 744, -6 dB row 119, full scale the top (the
    // fader's cap at 0 dB covers rows 80 to 150).
    const Level levels[] { { 0.1f, 400, 250, juce::Colour (0xff008000) },
                           { 0.5f, 200, 40, juce::Colour (0xffc4c400) },
                           { 1.0f, 30, -1, meterRed } };

    juce::Image sheet (juce::Image::RGB, 3 * 60, 900, true);
    juce::Graphics g (sheet);
    int column = 0;

    for (const auto& level : levels)
    {
        feed->setAmplitudes (level.amplitude, level.amplitude);
        juce::Image shot;

        EXPECT_TRUE (waitForScreen ([&] (const juce::Image& image) {
            shot = image;
            return testsupport::coloursMatch (colourAt (image, strip.leftMeter, { 9, level.colouredRow }), level.colour)
                   && testsupport::coloursMatch (colourAt (image, strip.rightMeter, { 9, level.colouredRow }), level.colour)
                   && (level.emptyRow < 0 || testsupport::coloursMatch (colourAt (image, strip.leftMeter, { 9, level.emptyRow }), meterBackground));
        })) << "amplitude "
            << level.amplitude;

        const auto stripArea = strip.getScreenBounds() - editor->getScreenPosition();
        g.drawImageAt (shot.getClippedImage (stripArea.expanded (3, 10).getIntersection (shot.getBounds())), column * 60, 0);
        ++column;
    }

    testsupport::keepScreenshot (sheet, "meters-strip-three-levels.png");
}

TEST_F (GainControlMeteredOnScreen, OpensAndClosesAHundredTimesWhileAudioRuns)
{
    startAudio();
    feed->setAmplitudes (1.0f, 0.7f);

    for (int round = 0; round < 100; ++round)
    {
        openEditor();
        testsupport::runMessageLoopFor (round % 7);

        // The framework's render thread also draws outside the frames in
        // which it holds the message thread: here, work it runs while the
        // closing editor waits for its queue to drain. Each marker layer
        // drawn then must give up its texts rather than wait for the message
        // thread, which is busy detaching the context.
        for (auto* strip : { &editor->input, &editor->output })
        {
            for (auto* meter : { &strip->leftMeter, &strip->rightMeter })
            {
                editor->context.openGLContext.executeOnGLThread ([overlay = &meter->overlay] (juce::OpenGLContext&) {
                    juce::Image layer (juce::Image::ARGB, 18, 744, true);
                    juce::Graphics g (layer);
                    overlay->cachedImagePaint (g, layer.getBounds());
                },
                                                                 false);
            }
        }

        probe.reset();
        editor.reset();
    }

    EXPECT_GT (feed->blocks.load(), 100);
    EXPECT_EQ (readerCounts (processor.inputStage), std::make_pair (0, 0));
}
} // namespace
} // namespace gain_control_metered_test
