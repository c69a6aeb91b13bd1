#include "editor/FilterControl.h"

#include "editor/KovuFonts.h"
#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"
#include "zarq/core/SharedValueTreeLock.h"

#include "support/TickWaits.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
std::unique_ptr<FilterControl> makePanel (KovuAudioProcessor& processor, int index)
{
    const auto resonant = index >= ParameterIDs::bandsPerGroup;
    return std::make_unique<FilterControl> (processor.parameterState,
                                            processor.pluginState,
                                            processor.pluginState.getChildWithName (subFiltersTreeIdt).getChild (index),
                                            resonant ? "resonantNote" : "octave",
                                            juce::String (index % ParameterIDs::bandsPerGroup),
                                            index,
                                            resonant);
}

/** Counts the property-change messages of one property. */
struct PropertyMessages : juce::ValueTree::Listener
{
    PropertyMessages (juce::ValueTree t, const juce::Identifier& p) : tree (t),
                                                                      property (p) { tree.addListener (this); }
    ~PropertyMessages() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& changed) override
    {
        if (changed == property)
            ++count;
    }

    juce::ValueTree tree;
    juce::Identifier property;
    int count = 0;
};
} // namespace

TEST (FilterControl, IsBuiltForItsBand)
{
    KovuAudioProcessor processor;

    for (const auto& [index, title, gainID, enableID, limiterID] :
         { std::tuple<int, const char*, const char*, const char*, const char*> { 0, "OCTAVE FILTER 1", "octaveFilterGain0", "octaveFilterEnable0", "octaveFilterLimiter0" },
           { 2, "OCTAVE FILTER 3", "octaveFilterGain2", "octaveFilterEnable2", "octaveFilterLimiter2" },
           { 10, "RESONANT NOTE FILTER 3", "resonantNoteFilterGain2", "resonantNoteFilterEnable2", "resonantNoteFilterLimiter2" },
           { 15, "RESONANT NOTE FILTER 8", "resonantNoteFilterGain7", "resonantNoteFilterEnable7", "resonantNoteFilterLimiter7" } })
    {
        SCOPED_TRACE (index);
        auto panel = makePanel (processor, index);
        const juce::String group = index < 8 ? "octaveFilter" : "resonantNoteFilter";
        const juce::String band (index % 8);

        EXPECT_EQ (panel->titleLabel.getText(), title);
        EXPECT_EQ (panel->buttons[FilterControl::enableButton].getName(), enableID);
        EXPECT_EQ (panel->buttons[FilterControl::dynamicsButton].getName(), limiterID);
        EXPECT_EQ (panel->sliders[FilterControl::gainKnob].getName(), gainID);
        EXPECT_EQ ((panel->transpositionBox != nullptr), index >= 8);

        const char* kinds[] = { "Gain", "Q", "Threshold", "Ratio", "Attack", "Hold", "Release" };
        const char* labels[] = { "GAIN", "Q", "THRESHOLD", "RATIO", "ATTACK", "HOLD", "RELEASE" };

        for (int position = 0; position < FilterControl::numKnobs; ++position)
        {
            EXPECT_EQ (panel->sliders[(size_t) position].getName(), group + kinds[position] + band);
            EXPECT_EQ (panel->valueBoxes[position]->parameterID, group + kinds[position] + band);
            EXPECT_EQ (panel->sliderLabels[position]->getText(), labels[position]);
            EXPECT_EQ (panel->sliderLabels[position]->getName(), juce::String ("Filter") + kinds[position]);
        }

        EXPECT_EQ (panel->buttonLetters[FilterControl::enableLetter]->getText(), "E");
        EXPECT_EQ (panel->buttonLetters[FilterControl::soloLetter]->getText(), "S");
        EXPECT_EQ (panel->buttonLetters[FilterControl::dynamicsLetter]->getText(), "D");
    }
}

TEST (FilterControl, BoxTextsShowFrequencyInHertzAndTranspositionInWholeCents)
{
    for (const auto& [hertz, text] : { std::pair<double, const char*> { 55.0, "55 Hz" },
                                       { 110.5, "110.5 Hz" },
                                       { 1000.0, "1000 Hz" },
                                       { 12345.67, "12345.7 Hz" } })
        EXPECT_EQ (FilterControl::frequencyText (hertz), text);

    for (const auto& [semitones, text] : { std::pair<double, const char*> { 7.0, "700c" },
                                           { -12.0, "-1200c" },
                                           { -0.5, "-50c" },
                                           { 0.004, "0c" },
                                           { -0.004, "0c" },
                                           { 0.005, "1c" },
                                           { -0.005, "-1c" } })
        EXPECT_EQ (FilterControl::transpositionText (semitones), text) << semitones;
}

TEST (FilterControl, FrequencyBoxShowsTheBandsTrueFrequency)
{
    KovuAudioProcessor processor;
    auto band7 = processor.pluginState.getChildWithName (subFiltersTreeIdt).getChild (7);
    auto band8 = processor.pluginState.getChildWithName (subFiltersTreeIdt).getChild (8);
    band7.setProperty (frequencyIdt, 28160.0, nullptr);
    // The processor moves the band when its transposition changes.
    band8.setProperty (transpositionIdt, -0.5, nullptr);
    band8.setProperty (frequencyIdt, 5.0, nullptr);

    auto octave = makePanel (processor, 7);
    auto resonant = makePanel (processor, 8);

    EXPECT_EQ (octave->frequencyBox.getText(), "28160 Hz");
    EXPECT_EQ (resonant->frequencyBox.getText(), "5 Hz");
    EXPECT_EQ (resonant->transpositionBox->getText(), "-50c");
    EXPECT_TRUE (octave->frequencyBox.isDraggable);
    EXPECT_TRUE (resonant->transpositionBox->isDraggable);
}

// ---------------------------------------------------------------------------
// Solo

namespace
{
struct SoloStep
{
    int clickedBand;
    int expectedSoloBand;
    int expectedMessages;
};

struct SoloCase
{
    const char* name;
    int storedAtStart;
    std::vector<SoloStep> steps;
};

void PrintTo (const SoloCase& c, std::ostream* os) { *os << c.name; }

/** Sixteen panels on one processor, each listening to every other panel's
    solo button, as the editor links them. */
struct SixteenPanels
{
    explicit SixteenPanels (KovuAudioProcessor& processor)
    {
        for (int index = 0; index < ParameterIDs::numBands; ++index)
            panels.push_back (makePanel (processor, index));

        for (auto& listener : panels)
            for (auto& other : panels)
                if (other != listener)
                    other->soloButton.addListener (listener.get());
    }

    std::set<int> soloButtonsOn() const
    {
        std::set<int> on;

        for (int index = 0; index < ParameterIDs::numBands; ++index)
            if (panels[(size_t) index]->soloButton.getToggleState())
                on.insert (index);

        return on;
    }

    std::vector<std::unique_ptr<FilterControl>> panels;
};

struct SoloButtons : ::testing::TestWithParam<SoloCase>
{
};
} // namespace

TEST_P (SoloButtons, SoloOneBandAtATimeAndShowTheStoredOne)
{
    const auto& c = GetParam();
    KovuAudioProcessor processor;
    processor.pluginState.setProperty (soloBandIdt, c.storedAtStart, nullptr);

    SixteenPanels bands (processor);
    const auto expectedAtStart = c.storedAtStart >= 0 ? std::set<int> { c.storedAtStart } : std::set<int> {};
    EXPECT_EQ (bands.soloButtonsOn(), expectedAtStart) << "the stored solo band is shown from the start";

    for (const auto& step : c.steps)
    {
        SCOPED_TRACE ("click on band " + std::to_string (step.clickedBand));
        const auto othersOnBefore = bands.soloButtonsOn();

        PropertyMessages messages (processor.pluginState, soloBandIdt);
        auto& clicked = bands.panels[(size_t) step.clickedBand]->soloButton;
        const auto wasOn = clicked.getToggleState();
        clicked.triggerClick();
        testsupport::waitUntil ([&] { return clicked.getToggleState() != wasOn; });

        EXPECT_EQ ((int) processor.pluginState[soloBandIdt], step.expectedSoloBand);
        EXPECT_EQ (messages.count, step.expectedMessages);

        // The other buttons went off at the click itself, without a message.
        for (auto band : othersOnBefore)
        {
            if (band != step.clickedBand)
            {
                EXPECT_FALSE (bands.panels[(size_t) band]->soloButton.getToggleState()) << band;
            }
        }

        const auto expectedOn = step.expectedSoloBand >= 0 ? std::set<int> { step.expectedSoloBand } : std::set<int> {};
        testsupport::waitUntil ([&] { return bands.soloButtonsOn() == expectedOn; });
        testsupport::runSomeTicksAt (60);
        EXPECT_EQ (bands.soloButtonsOn(), expectedOn);
        EXPECT_EQ (messages.count, step.expectedMessages) << "following the property writes nothing";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Clicks,
    SoloButtons,
    ::testing::Values (
        SoloCase { "NoneThenBand3", -1, { { 3, 3, 1 } } },
        SoloCase { "Band3OnThenOff", -1, { { 3, 3, 1 }, { 3, -1, 2 } } },
        SoloCase { "Band3ThenBand12", -1, { { 3, 3, 1 }, { 12, 12, 1 } } },
        SoloCase { "LoadedBand5SwitchedOff", 5, { { 5, -1, 2 }, { 5, 5, 1 } } },
        SoloCase { "LoadedBand5ThenBand2", 5, { { 2, 2, 1 } } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (SoloButtonsFollow, AHostRestoreOnItsOwnThread)
{
    KovuAudioProcessor processor;
    SixteenPanels bands (processor);

    // The host's thread only writes the tree; the buttons change later, on
    // the message thread.
    std::thread host ([&] {
        const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());
        processor.pluginState.setProperty (soloBandIdt, 9, nullptr);
    });
    host.join();

    testsupport::waitUntil ([&] { return bands.soloButtonsOn() == std::set<int> { 9 }; });

    std::thread secondRestore ([&] {
        const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());
        processor.pluginState.setProperty (soloBandIdt, -1, nullptr);
    });
    secondRestore.join();

    testsupport::waitUntil ([&] { return bands.soloButtonsOn().empty(); });
}

// ---------------------------------------------------------------------------
// Visibility

namespace
{
struct VisibilityCase
{
    const char* name;
    std::vector<std::function<void (FilterControl&)>> actions;
    bool panelControlsVisible;
    bool dynamicsControlsVisible;
};

void PrintTo (const VisibilityCase& c, std::ostream* os) { *os << c.name; }

struct PanelVisibility : ::testing::TestWithParam<VisibilityCase>
{
};

const auto show = [] (FilterControl& p) { p.setVisible (true); };
const auto hide = [] (FilterControl& p) { p.setVisible (false); };
const auto overview = [] (FilterControl& p) { p.setOverviewMode (true); };
const auto normal = [] (FilterControl& p) { p.setOverviewMode (false); };
} // namespace

TEST_P (PanelVisibility, DynamicsControlsShowOnlyInTheNormalModeOfAVisiblePanel)
{
    const auto& c = GetParam();
    KovuAudioProcessor processor;

    for (int index : { 4, 12 })
    {
        auto panel = makePanel (processor, index);

        for (const auto& action : c.actions)
            action (*panel);

        std::vector<juce::Component*> always { &panel->sliders[FilterControl::gainKnob],
                                               &panel->sliders[FilterControl::qKnob],
                                               &panel->sliders[FilterControl::thresholdKnob],
                                               &panel->sliders[FilterControl::ratioKnob],
                                               panel->valueBoxes[FilterControl::ratioKnob],
                                               panel->sliderLabels[FilterControl::gainKnob],
                                               &panel->buttons[0], &panel->buttons[1], &panel->soloButton,
                                               panel->buttonLetters[0], panel->buttonLetters[1], panel->buttonLetters[2],
                                               &panel->titleLabel, &panel->frequencyLabel, &panel->frequencyBox,
                                               &panel->frequencyBoxBackground };

        if (panel->isResonant)
        {
            always.push_back (panel->transpositionBox.get());
            always.push_back (&panel->transposeLabel);
            always.push_back (&panel->transpositionBoxBackground);
        }

        for (auto* child : always)
            EXPECT_EQ (child->isVisible(), c.panelControlsVisible) << index << " " << child->getName();

        for (int position = FilterControl::attackKnob; position <= FilterControl::releaseKnob; ++position)
        {
            EXPECT_EQ (panel->sliders[(size_t) position].isVisible(), c.dynamicsControlsVisible) << index << " knob " << position;
            EXPECT_EQ (panel->sliderLabels[position]->isVisible(), c.dynamicsControlsVisible) << index << " label " << position;
            EXPECT_EQ (panel->valueBoxes[position]->isVisible(), c.dynamicsControlsVisible) << index << " box " << position;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    ModeAndVisibility,
    PanelVisibility,
    ::testing::Values (
        VisibilityCase { "ShownNormal", { show, normal }, true, true },
        VisibilityCase { "ShownThenOverview", { show, overview }, true, false },
        VisibilityCase { "OverviewThenShown", { overview, show }, true, false },
        VisibilityCase { "OverviewShownBackToNormal", { overview, show, normal }, true, true },
        VisibilityCase { "HiddenNormal", { show, hide, normal }, false, false },
        VisibilityCase { "HiddenOverviewShownAgain", { show, overview, hide, show }, true, false },
        VisibilityCase { "NormalWhileHiddenThenShown", { overview, normal, show }, true, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// ---------------------------------------------------------------------------
// Layout

namespace
{
enum class Face
{
    none,
    din,
    myriad,
    plain
};

struct FontSpec
{
    Face face = Face::none;
    float size = 0.0f;
    bool pointHeight = false;

    juce::Font make() const
    {
        if (face == Face::plain)
            return juce::Font (size);

        juce::Font font = face == Face::din ? (const juce::Font&) dinFont : (const juce::Font&) myriadRegularFont;

        if (pointHeight)
            return font.withPointHeight (size);

        font.setHeight (size);
        return font;
    }
};

FontSpec dinHeight (float h) { return { Face::din, h, false }; }
FontSpec dinPoints (float h) { return { Face::din, h, true }; }
FontSpec myriadHeight (float h) { return { Face::myriad, h, false }; }
FontSpec myriadPoints (float h) { return { Face::myriad, h, true }; }
FontSpec plain (float h) { return { Face::plain, h, false }; }

using Pick = std::function<juce::Component&(FilterControl&)>;

struct Placement
{
    const char* child;
    Pick pick;
    juce::Rectangle<int> bounds;
    FontSpec font;
};

struct LayoutCase
{
    const char* name;
    int index;
    bool overview;
    juce::Point<int> size;
    std::vector<Placement> placements;
};

void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

Pick knob (int position)
{
    return [position] (FilterControl& p) -> juce::Component& { return p.sliders[(size_t) position]; };
}
Pick box (int position)
{
    return [position] (FilterControl& p) -> juce::Component& { return *p.valueBoxes[position]; };
}
Pick nameLabel (int position)
{
    return [position] (FilterControl& p) -> juce::Component& { return *p.sliderLabels[position]; };
}
Pick letter (int position)
{
    return [position] (FilterControl& p) -> juce::Component& { return *p.buttonLetters[position]; };
}
Pick button (int position)
{
    return [position] (FilterControl& p) -> juce::Component& { return p.buttons[(size_t) position]; };
}

const Pick title = [] (FilterControl& p) -> juce::Component& { return p.titleLabel; };
const Pick solo = [] (FilterControl& p) -> juce::Component& { return p.soloButton; };
const Pick frequencyLabel = [] (FilterControl& p) -> juce::Component& { return p.frequencyLabel; };
const Pick frequencyBox = [] (FilterControl& p) -> juce::Component& { return p.frequencyBox; };
const Pick frequencyBackground = [] (FilterControl& p) -> juce::Component& { return p.frequencyBoxBackground; };
const Pick transposeLabel = [] (FilterControl& p) -> juce::Component& { return p.transposeLabel; };
const Pick transpositionBox = [] (FilterControl& p) -> juce::Component& { return *p.transpositionBox; };
const Pick transpositionBackground = [] (FilterControl& p) -> juce::Component& { return p.transpositionBoxBackground; };

using K = FilterControl::KnobPosition;

/** The rows both groups share in one mode. */
std::vector<Placement> commonOverviewRows (int knobsY)
{
    const auto lowerY = knobsY + 48 + 55;
    return {
        { "title", title, { 10, 11, 125, 25 }, dinPoints (20) },
        { "enable", button (0), { 13, 39, 41, 41 }, {} },
        { "E", letter (0), { 13, 39, 41, 41 }, {} },
        { "solo", solo, { 54, 39, 41, 41 }, {} },
        { "S", letter (1), { 54, 39, 41, 41 }, {} },
        { "dynamics", button (1), { 95, 39, 41, 41 }, {} },
        { "D", letter (2), { 95, 39, 41, 41 }, {} },
        { "gain", knob (K::gainKnob), { 20, knobsY, 48, 48 }, {} },
        { "Q", knob (K::qKnob), { 78, knobsY, 48, 48 }, {} },
        { "ratio", knob (K::ratioKnob), { 20, lowerY, 48, 48 }, {} },
        { "threshold", knob (K::thresholdKnob), { 78, lowerY, 48, 48 }, {} },
        { "attack", knob (K::attackKnob), { 0, 0, 40, 90 }, {} },
        { "hold", knob (K::holdKnob), { 0, 0, 40, 90 }, {} },
        { "release", knob (K::releaseKnob), { 0, 0, 40, 90 }, {} },
        { "gain box", box (K::gainKnob), { 20, knobsY + 48, 48, 20 }, myriadPoints (12) },
        { "Q box", box (K::qKnob), { 78, knobsY + 48, 48, 20 }, myriadPoints (12) },
        { "ratio box", box (K::ratioKnob), { 20, lowerY + 48, 48, 20 }, myriadPoints (12) },
        { "threshold box", box (K::thresholdKnob), { 78, lowerY + 48, 48, 20 }, myriadPoints (12) },
        { "attack box", box (K::attackKnob), { 0, 90, 40, 20 }, myriadPoints (12) },
        { "hold box", box (K::holdKnob), { 0, 90, 40, 20 }, myriadPoints (12) },
        { "release box", box (K::releaseKnob), { 0, 90, 40, 20 }, myriadPoints (12) },
        { "gain label", nameLabel (K::gainKnob), { 20, knobsY - 20, 48, 20 }, dinHeight (14) },
        { "Q label", nameLabel (K::qKnob), { 78, knobsY - 20, 48, 20 }, dinHeight (14) },
        { "ratio label", nameLabel (K::ratioKnob), { 20, lowerY - 20, 48, 20 }, dinHeight (14) },
        { "threshold label", nameLabel (K::thresholdKnob), { 78, lowerY - 20, 48, 20 }, dinHeight (14) },
        { "attack label", nameLabel (K::attackKnob), { 0, -20, 40, 20 }, dinHeight (14) },
        { "hold label", nameLabel (K::holdKnob), { 0, -20, 40, 20 }, dinHeight (14) },
        { "release label", nameLabel (K::releaseKnob), { 0, -20, 40, 20 }, dinHeight (14) },
    };
}

std::vector<Placement> commonNormalRows()
{
    return {
        { "title", title, { 0, 5, 490, 30 }, dinPoints (27) },
        { "enable", button (0), { 80, 43, 75, 75 }, {} },
        { "E", letter (0), { 80, 43, 75, 75 }, {} },
        { "solo", solo, { 225, 43, 75, 75 }, {} },
        { "S", letter (1), { 225, 43, 75, 75 }, {} },
        { "dynamics", button (1), { 371, 43, 75, 75 }, {} },
        { "D", letter (2), { 371, 43, 75, 75 }, {} },
        { "gain", knob (K::gainKnob), { 20, 200, 95, 95 }, {} },
        { "Q", knob (K::qKnob), { 135, 200, 95, 95 }, {} },
        { "threshold", knob (K::thresholdKnob), { 250, 200, 95, 95 }, {} },
        { "ratio", knob (K::ratioKnob), { 365, 200, 95, 95 }, {} },
        { "attack", knob (K::attackKnob), { 75, 353, 95, 95 }, {} },
        { "hold", knob (K::holdKnob), { 200, 350, 95, 95 }, {} },
        { "release", knob (K::releaseKnob), { 325, 350, 95, 95 }, {} },
        { "gain box", box (K::gainKnob), { 20, 295, 95, 30 }, myriadPoints (16) },
        { "Q box", box (K::qKnob), { 135, 295, 95, 30 }, myriadPoints (16) },
        { "threshold box", box (K::thresholdKnob), { 250, 295, 95, 30 }, myriadPoints (16) },
        { "ratio box", box (K::ratioKnob), { 365, 295, 95, 30 }, myriadPoints (16) },
        { "attack box", box (K::attackKnob), { 75, 448, 95, 30 }, myriadPoints (16) },
        { "hold box", box (K::holdKnob), { 200, 445, 95, 30 }, myriadPoints (16) },
        { "release box", box (K::releaseKnob), { 325, 445, 95, 30 }, myriadPoints (16) },
        { "gain label", nameLabel (K::gainKnob), { -28, 180, 190, 20 }, dinPoints (18) },
        { "Q label", nameLabel (K::qKnob), { 87, 180, 190, 20 }, dinPoints (18) },
        { "threshold label", nameLabel (K::thresholdKnob), { 202, 180, 190, 20 }, dinPoints (18) },
        { "ratio label", nameLabel (K::ratioKnob), { 317, 180, 190, 20 }, dinPoints (18) },
        { "attack label", nameLabel (K::attackKnob), { 27, 333, 190, 20 }, dinPoints (18) },
        { "hold label", nameLabel (K::holdKnob), { 152, 330, 190, 20 }, dinPoints (18) },
        { "release label", nameLabel (K::releaseKnob), { 277, 330, 190, 20 }, dinPoints (18) },
    };
}

std::vector<Placement> with (std::vector<Placement> rows, std::vector<Placement> more)
{
    rows.insert (rows.end(), more.begin(), more.end());
    return rows;
}

std::vector<LayoutCase> layoutCases()
{
    return {
        { "OctaveOverview", 3, true, { 145, 330 }, with (commonOverviewRows (141), { { "frequency label", frequencyLabel, { 12, 85, 60, 20 }, myriadHeight (12) }, { "frequency box", frequencyBox, { 72, 85, 55, 20 }, plain (12) }, { "frequency background", frequencyBackground, { 72, 85, 55, 20 }, {} } }) },
        { "ResonantOverview", 11, true, { 145, 360 }, with (commonOverviewRows (174), { { "frequency label", frequencyLabel, { 12, 115, 60, 20 }, myriadHeight (12) }, { "frequency box", frequencyBox, { 72, 115, 55, 20 }, plain (12) }, { "frequency background", frequencyBackground, { 72, 115, 55, 20 }, {} }, { "transposition label", transposeLabel, { 12, 88, 60, 20 }, myriadHeight (12) }, { "transposition box", transpositionBox, { 72, 88, 55, 20 }, plain (12) }, { "transposition background", transpositionBackground, { 72, 88, 55, 20 }, {} } }) },
        { "OctaveNormal", 3, false, { 490, 505 }, with (commonNormalRows(), { { "frequency label", frequencyLabel, { 170, 128, 78, 26 }, myriadPoints (17) }, { "frequency box", frequencyBox, { 258, 128, 70, 26 }, plain (17) }, { "frequency background", frequencyBackground, { 248, 128, 90, 26 }, {} } }) },
        { "ResonantNormal", 11, false, { 490, 505 }, with (commonNormalRows(), { { "transposition label", transposeLabel, { 55, 128, 105, 27 }, myriadPoints (17) }, { "transposition box", transpositionBox, { 170, 127, 70, 27 }, plain (17) }, { "transposition background", transpositionBackground, { 160, 127, 90, 27 }, {} }, { "frequency label", frequencyLabel, { 253, 128, 80, 27 }, myriadPoints (17) }, { "frequency box", frequencyBox, { 343, 127, 70, 27 }, plain (17) }, { "frequency background", frequencyBackground, { 333, 127, 90, 27 }, {} } }) },
    };
}

struct PanelLayout : ::testing::TestWithParam<LayoutCase>
{
};
} // namespace

TEST_P (PanelLayout, PlacesEveryChildWithItsFont)
{
    const auto& c = GetParam();
    KovuAudioProcessor processor;
    auto panel = makePanel (processor, c.index);
    panel->setVisible (true);
    panel->setOverviewMode (c.overview);
    panel->setBounds (0, 0, c.size.x, c.size.y);

    for (const auto& placement : c.placements)
    {
        SCOPED_TRACE (placement.child);
        auto& child = placement.pick (*panel);
        EXPECT_EQ (child.getBounds(), placement.bounds);

        if (placement.font.face != Face::none)
        {
            auto* label = dynamic_cast<juce::Label*> (&child);
            ASSERT_NE (label, nullptr);
            const auto expected = placement.font.make();
            EXPECT_EQ (label->getFont().getTypefaceName(), expected.getTypefaceName());
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), expected.getHeight());
        }

        // Cached children draw at their bounds, hidden ones included.
        if (auto* knobChild = dynamic_cast<zarq::FilmStrip::Slider*> (&child))
        {
            EXPECT_EQ (knobChild->getOpenGLBounds(), placement.bounds);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (FourCases,
                          PanelLayout,
                          ::testing::ValuesIn (layoutCases()),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The editor may give a panel its new mode's bounds before the mode itself
// reaches it (a layout pass between the "overview" write and its delivery),
// or the other way round: either order ends in the new mode's layout.
TEST (PanelLayout, FollowsItsModeWhetherModeOrBoundsComeFirst)
{
    struct Step
    {
        bool overview;
        juce::Rectangle<int> bounds;
    };

    const Step normal { false, { 0, 0, 490, 505 } };
    const Step overview { true, { 0, 0, 145, 330 } };
    const auto normalFont = juce::Font (myriadRegularFont).withPointHeight (16.0f).getHeight();
    const auto overviewFont = juce::Font (myriadRegularFont).withPointHeight (12.0f).getHeight();

    for (const auto boundsFirst : { false, true })
    {
        SCOPED_TRACE (boundsFirst ? "bounds first" : "mode first");
        KovuAudioProcessor processor;
        auto panel = makePanel (processor, 2);
        panel->setVisible (true);
        panel->setBounds (normal.bounds);

        for (const auto& step : { overview, normal, overview })
        {
            if (boundsFirst)
                panel->setBounds (step.bounds);

            panel->setOverviewMode (step.overview);

            if (! boundsFirst)
                panel->setBounds (step.bounds);

            SCOPED_TRACE (step.overview ? "overview" : "normal");
            EXPECT_EQ (panel->sliders[K::gainKnob].getBounds(), step.overview ? juce::Rectangle<int> (20, 141, 48, 48) : juce::Rectangle<int> (20, 200, 95, 95));
            EXPECT_EQ (panel->titleLabel.getBounds(), step.overview ? juce::Rectangle<int> (10, 11, 125, 25) : juce::Rectangle<int> (0, 5, 490, 30));
            EXPECT_EQ (panel->frequencyBox.getBounds(), step.overview ? juce::Rectangle<int> (72, 85, 55, 20) : juce::Rectangle<int> (258, 128, 70, 26));
            EXPECT_FLOAT_EQ (panel->valueBoxes[K::gainKnob]->getFont().getHeight(), step.overview ? overviewFont : normalFont);
        }
    }
}
