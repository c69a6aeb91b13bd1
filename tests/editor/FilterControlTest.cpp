/*
 * Tests the band panel built by makePanel against the processor's state tree: the names and labels
 * for each band, the frequency and transposition text boxes, the solo buttons linked across
 * sixteen panels, which children show for each order of visibility and mode calls, and where each
 * child sits with which font. Every test builds a fresh KovuAudioProcessor, reads or writes its
 * pluginState directly, then checks the panel. Where the panel reacts later,
 * testsupport::waitUntil polls until the expected state appears. The layout cases take their
 * expected rectangles from EditorLayout::Panel, so they follow that table rather than fixed
 * pixels.
 */
#include "editor/FilterControl.h"
#include "editor/EditorLayout.h"

#include "editor/KovuFonts.h"
#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"
#include "zarq/core/SharedValueTreeLock.h"

#include "support/TickWaits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace filter_control_test
{
namespace
{
// Builds the panel for one band. Indices from ParameterIDs::bandsPerGroup upward are resonant-note
// bands and get the "resonantNote" prefix; lower indices get "octave". The band number passed as
// text restarts at zero in each group: with eight bands per group, index 10 gives "2". The panel's
// subtree is the child at the same index under subFiltersTreeIdt.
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

    // Counts only notifications naming the watched identifier and ignores other properties.
    // ValueTree listeners are called synchronously, so the count grows on whichever thread does
    // the write.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& changed) override
    {
        if (changed == property)
            ++count;
    }

    juce::ValueTree tree;
    juce::Identifier property;
    // Starts at zero for each instance, so a test creates a fresh counter just before the action
    // it measures.
    int count = 0;
};

TEST (FilterControl, IsBuiltForItsBand)
{
    KovuAudioProcessor processor;

    // Each row gives a band index and the parameter IDs its controls must carry. The digit at the
    // end is the index within the group, so 10 maps to ...Gain2 and 15 to ...Gain7. The title
    // counts from one, so index 2 is "OCTAVE FILTER 3".
    for (const auto& [index, title, gainID, enableID, limiterID] :
         { std::tuple<int, const char*, const char*, const char*, const char*> { 0, "OCTAVE FILTER 1", "octaveFilterGain0", "octaveFilterEnable0", "octaveFilterLimiter0" },
           { 2, "OCTAVE FILTER 3", "octaveFilterGain2", "octaveFilterEnable2", "octaveFilterLimiter2" },
           { 10, "RESONANT NOTE FILTER 3", "resonantNoteFilterGain2", "resonantNoteFilterEnable2", "resonantNoteFilterLimiter2" },
           { 15, "RESONANT NOTE FILTER 8", "resonantNoteFilterGain7", "resonantNoteFilterEnable7", "resonantNoteFilterLimiter7" } })
    {
        SCOPED_TRACE (index);
        auto panel = makePanel (processor, index);
        // The literal 8 mirrors the group split in makePanel. Each expected ID is the group
        // prefix, then the knob kind, then the band digit, e.g. "octaveFilter" + "Q" + "2" for
        // index 2.
        const juce::String group = index < 8 ? "octaveFilter" : "resonantNoteFilter";
        const juce::String band (index % 8);

        EXPECT_EQ (panel->titleLabel.getText(), title);
        EXPECT_EQ (panel->buttons[FilterControl::enableButton].getName(), enableID);
        EXPECT_EQ (panel->buttons[FilterControl::dynamicsButton].getName(), limiterID);
        EXPECT_EQ (panel->sliders[FilterControl::gainKnob].getName(), gainID);
        // Only resonant-note panels create a transposition box; octave panels leave the pointer
        // null.
        EXPECT_EQ ((panel->transpositionBox != nullptr), index >= 8);

        const char* kinds[] = { "Gain", "Q", "Threshold", "Ratio", "Attack", "Hold", "Release" };
        const char* labels[] = { "GAIN", "Q", "THRESHOLD", "RATIO", "ATTACK", "HOLD", "RELEASE" };

        // kinds and labels are in knob-position order, so position i must be the same knob in the
        // panel's sliders, valueBoxes and sliderLabels.
        for (int position = 0; position < FilterControl::numKnobs; ++position)
        {
            EXPECT_EQ (panel->sliders[(size_t) position].getName(), group + kinds[position] + band);
            EXPECT_EQ (panel->valueBoxes[position]->parameterID, group + kinds[position] + band);
            EXPECT_EQ (panel->sliderLabels[position]->getText(), labels[position]);
            // Label names carry no group or band, so all sixteen panels share names such as
            // "FilterGain".
            EXPECT_EQ (panel->sliderLabels[position]->getName(), juce::String ("Filter") + kinds[position]);
        }

        EXPECT_EQ (panel->buttonLetters[FilterControl::enableLetter]->getText(), "E");
        EXPECT_EQ (panel->buttonLetters[FilterControl::soloLetter]->getText(), "S");
        EXPECT_EQ (panel->buttonLetters[FilterControl::dynamicsLetter]->getText(), "D");
    }
}

TEST (FilterControl, BoxTextsShowFrequencyInHertzAndTranspositionInWholeCents)
{
    // Frequencies print with at most one decimal and no trailing ".0": 12345.67 shows as "12345.7
    // Hz" and 1000.0 as "1000 Hz".
    for (const auto& [hertz, text] : { std::pair<double, const char*> { 55.0, "55 Hz" },
                                       { 110.5, "110.5 Hz" },
                                       { 1000.0, "1000 Hz" },
                                       { 12345.67, "12345.7 Hz" } })
        EXPECT_EQ (FilterControl::frequencyText (hertz), text);

    // Semitones become cents (times 100), rounded to whole cents with halves going away from zero.
    // 0.005 is 0.5 cents and shows "1c", and -0.005 shows "-1c". Both 0.004 and -0.004 are 0.4
    // cents in size and show "0c" with no minus sign.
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
    // The octave box must show the stored value exactly as written, here 28160 Hz.
    band7.setProperty (frequencyIdt, 28160.0, nullptr);
    // The processor moves the band when its transposition changes.
    band8.setProperty (transpositionIdt, -0.5, nullptr);
    // Written after the transposition, so this 5 Hz replaces wherever the processor moved the
    // band, and the panel must show 5 Hz.
    band8.setProperty (frequencyIdt, 5.0, nullptr);

    auto octave = makePanel (processor, 7);
    auto resonant = makePanel (processor, 8);

    EXPECT_EQ (octave->frequencyBox.getText(), "28160 Hz");
    EXPECT_EQ (resonant->frequencyBox.getText(), "5 Hz");
    EXPECT_EQ (resonant->transpositionBox->getText(), "-50c");
    // Both kinds of box accept drags as well as typed text.
    EXPECT_TRUE (octave->frequencyBox.isDraggable);
    EXPECT_TRUE (resonant->transpositionBox->isDraggable);
}

TEST (FilterControl, FrequencyAndTranspositionBoxesReadWhatTheyShowAndRefuseOtherTexts)
{
    KovuAudioProcessor processor;
    auto octaveBand = processor.pluginState.getChildWithName (subFiltersTreeIdt).getChild (0);
    auto resonantBand = processor.pluginState.getChildWithName (subFiltersTreeIdt).getChild (8);
    octaveBand.setProperty (frequencyIdt, 1000.0, nullptr);
    resonantBand.setProperty (transpositionIdt, 7.0, nullptr);
    auto octave = makePanel (processor, 0);
    auto resonant = makePanel (processor, 8);

    struct Row
    {
        bool frequency; // else the transposition
        const char* typed;
        double stored;
        const char* shown;
    };
    // Rows run in order against the same two boxes, so each refused row expects the value left by
    // the last accepted row. After "110,5 Hz" the frequency stays 110.5; after "2,5" the
    // transposition stays 2.5, shown as 250c. A comma reads as a decimal point, yet "1,000" is
    // refused outright. Reordering or removing rows changes what the refused rows must find.
    const Row rows[] = {
        // hertz as the cut-off frequencies read them
        { true, "440", 440.0, "440 Hz" },
        { true, "2k", 2000.0, "2000 Hz" },
        { true, "2 kHz", 2000.0, "2000 Hz" },
        { true, "1e3", 1000.0, "1000 Hz" },
        { true, "110,5 Hz", 110.5, "110.5 Hz" },
        { true, "12 dB", 110.5, "110.5 Hz" }, // another unit: nothing changes
        { true, "1,000", 110.5, "110.5 Hz" },
        { true, "banana", 110.5, "110.5 Hz" },
        // cents, as shown or spelt out; a bare number is semitones
        { false, "500c", 5.0, "500c" },
        { false, "-50 C", -0.5, "-50c" },
        { false, "+1200c", 12.0, "1200c" },
        { false, "7", 7.0, "700c" },
        { false, "500 cents", 5.0, "500c" },
        { false, "-300ct", -3.0, "-300c" },
        { false, "100 cent", 1.0, "100c" },
        { false, "2,5", 2.5, "250c" },
        { false, "5 Hz", 2.5, "250c" }, // another unit: nothing changes
        { false, "banana", 2.5, "250c" },
        { false, "", 2.5, "250c" },
        { false, "c", 2.5, "250c" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typed);
        // Box, band and property are chosen together per row, so the wait compares the text and
        // the stored value of the same control.
        auto& box = row.frequency ? octave->frequencyBox : *resonant->transpositionBox;
        auto band = row.frequency ? octaveBand : resonantBand;
        const auto& property = row.frequency ? frequencyIdt : transpositionIdt;

        // sendNotificationSync runs the label's listeners before setText returns, which starts the
        // parse and the tree write.
        box.setText (row.typed, juce::sendNotificationSync);
        // Polls until two things hold. The text must redisplay in its canonical form, e.g. "2k" as
        // "2000 Hz", and the tree must hold the parsed value within 1e-6. A refused text must give
        // way to the previous display.
        testsupport::waitUntil ([&] { return box.getText() == row.shown && std::abs ((double) band[property] - row.stored) < 1.0e-6; });
    }
}

// ---------------------------------------------------------------------------
// Solo

struct SoloStep
{
    // Index of the panel whose solo button this step clicks.
    int clickedBand;
    // soloBandIdt value expected after the click; -1 means no band is soloed.
    int expectedSoloBand;
    // Number of soloBandIdt change notifications the click must cause, counted while the step
    // runs.
    int expectedMessages;
};

struct SoloCase
{
    const char* name;
    // Written to soloBandIdt before the panels exist; -1 means no solo band.
    int storedAtStart;
    std::vector<SoloStep> steps;
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo (const SoloCase& c, std::ostream* os) { *os << c.name; }

/** Sixteen panels on one processor, each listening to every other panel's
    solo button, as the editor links them. */
struct SixteenPanels
{
    // Registers each panel as a listener on the solo buttons of all the other panels but not its
    // own: 16 × 15 = 240 links. A click on one button therefore reaches the fifteen other panels.
    explicit SixteenPanels (KovuAudioProcessor& processor)
    {
        for (int index = 0; index < ParameterIDs::numBands; ++index)
            panels.push_back (makePanel (processor, index));

        for (auto& listener : panels)
            for (auto& other : panels)
                if (other != listener)
                    other->soloButton.addListener (listener.get());
    }

    // Collects the index of every panel whose solo button is on. The set is empty when none is on
    // and holds several indices if more than one is on at once.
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

TEST_P (SoloButtons, SoloOneBandAtATimeAndShowTheStoredOne)
{
    const auto& c = GetParam();
    KovuAudioProcessor processor;
    // Stored before the panels are built, so the first check shows that panels pick up the saved
    // solo band on construction.
    processor.pluginState.setProperty (soloBandIdt, c.storedAtStart, nullptr);

    SixteenPanels bands (processor);
    const auto expectedAtStart = c.storedAtStart >= 0 ? std::set<int> { c.storedAtStart } : std::set<int> {};
    EXPECT_EQ (bands.soloButtonsOn(), expectedAtStart) << "the stored solo band is shown from the start";

    for (const auto& step : c.steps)
    {
        SCOPED_TRACE ("click on band " + std::to_string (step.clickedBand));
        // Captured before the click, so the check below covers exactly the buttons that were on.
        const auto othersOnBefore = bands.soloButtonsOn();

        // Created per step, so the count covers only this click's writes of soloBandIdt.
        PropertyMessages messages (processor.pluginState, soloBandIdt);
        auto& clicked = bands.panels[(size_t) step.clickedBand]->soloButton;
        const auto wasOn = clicked.getToggleState();
        clicked.triggerClick();
        // JUCE delivers triggerClick asynchronously, so the test waits for the toggle to flip
        // before reading the tree.
        testsupport::waitUntil ([&] { return clicked.getToggleState() != wasOn; });

        // In LoadedBand5SwitchedOff, band 5 is stored at the start. The first click writes -1 with
        // two messages, and the second click stores 5 again with one.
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
        // Lets further ticks run after the buttons settle. A late echo from the tree that flips a
        // button or writes soloBandIdt again then shows up in the two checks below.
        testsupport::runSomeTicksAt (60);
        EXPECT_EQ (bands.soloButtonsOn(), expectedOn);
        EXPECT_EQ (messages.count, step.expectedMessages) << "following the property writes nothing";
    }
}

// The cases cover turning a band on from none, turning the same band off, switching bands, and
// starting from a loaded band 5. The last argument names each instance after its case.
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

// Writes soloBandIdt from a separate thread that holds the shared tree lock, then checks that the
// buttons follow.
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
    // join makes the write complete before the wait starts, so only the delivery to the buttons is
    // left to poll for.
    host.join();

    testsupport::waitUntil ([&] { return bands.soloButtonsOn() == std::set<int> { 9 }; });

    std::thread secondRestore ([&] {
        const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());
        // -1 clears the solo, so every button must end off.
        processor.pluginState.setProperty (soloBandIdt, -1, nullptr);
    });
    secondRestore.join();

    testsupport::waitUntil ([&] { return bands.soloButtonsOn().empty(); });
}

// ---------------------------------------------------------------------------
// Visibility

struct VisibilityCase
{
    const char* name;
    // Applied to the panel in order. The cases differ only in the order of showing, hiding and
    // switching mode.
    std::vector<std::function<void (FilterControl&)>> actions;
    bool panelControlsVisible;
    bool dynamicsControlsVisible;
};

void PrintTo (const VisibilityCase& c, std::ostream* os) { *os << c.name; }

struct PanelVisibility : ::testing::TestWithParam<VisibilityCase>
{
};

// Building blocks for the action lists. Each calls one panel method, so a case reads as its
// sequence of calls.
const auto show = [] (FilterControl& p) { p.setVisible (true); };
const auto hide = [] (FilterControl& p) { p.setVisible (false); };
const auto overview = [] (FilterControl& p) { p.setOverviewMode (true); };
const auto normal = [] (FilterControl& p) { p.setOverviewMode (false); };

TEST_P (PanelVisibility, DynamicsControlsShowOnlyInTheNormalModeOfAVisiblePanel)
{
    const auto& c = GetParam();
    KovuAudioProcessor processor;

    // One octave band (4) and one resonant band (12), so the transposition controls are covered
    // too.
    for (int index : { 4, 12 })
    {
        auto panel = makePanel (processor, index);

        for (const auto& action : c.actions)
            action (*panel);

        // These children follow the panel's own visibility in either mode. The attack, hold and
        // release knobs, with their labels and boxes, are checked separately below.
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

        // Only resonant panels have transposition controls; the pointer is null otherwise.
        if (panel->isResonant)
        {
            always.push_back (panel->transpositionBox.get());
            always.push_back (&panel->transposeLabel);
            always.push_back (&panel->transpositionBoxBackground);
        }

        for (auto* child : always)
            EXPECT_EQ (child->isVisible(), c.panelControlsVisible) << index << " " << child->getName();

        // attackKnob to releaseKnob is a contiguous range of positions. These controls show only
        // when the panel ends visible and in normal mode. OverviewShownBackToNormal ends that way,
        // so they show; HiddenNormal ends hidden, so they don't.
        for (int position = FilterControl::attackKnob; position <= FilterControl::releaseKnob; ++position)
        {
            EXPECT_EQ (panel->sliders[(size_t) position].isVisible(), c.dynamicsControlsVisible) << index << " knob " << position;
            EXPECT_EQ (panel->sliderLabels[position]->isVisible(), c.dynamicsControlsVisible) << index << " label " << position;
            EXPECT_EQ (panel->valueBoxes[position]->isVisible(), c.dynamicsControlsVisible) << index << " box " << position;
        }
    }
}

// HiddenOverviewShownAgain checks that showing the panel again keeps overview's hidden dynamics.
// NormalWhileHiddenThenShown checks that a mode change made before the first show still takes
// effect.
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

enum class Face
{
    // none marks a placement with no font to check; plain is JUCE's default typeface at a given
    // height.
    none,
    din,
    myriad,
    plain
};

struct FontSpec
{
    Face face = Face::none;
    float size = 0.0f;
    // Chooses withPointHeight or setHeight. The two give different getHeight values for the same
    // number, so each row must name the one the panel is expected to use.
    bool pointHeight = false;

    // Builds the font the panel is expected to use. Only its typeface name and height are compared
    // later.
    juce::Font make() const
    {
        if (face == Face::plain)
            return juce::Font (size);

        // Copies the shared font, so the setHeight below leaves dinFont and myriadRegularFont
        // unchanged.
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
    // child is the trace name; pick finds the component on a panel; bounds is the expected
    // rectangle in panel coordinates; font is the expected label font, or Face::none for no check.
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

// Each factory captures the position by value, so every closure keeps its own index after the loop
// in placements moves on.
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

// Picks for the single children. transpositionBox dereferences its pointer, so it is used only in
// resonant rows.
const Pick title = [] (FilterControl& p) -> juce::Component& { return p.titleLabel; };
const Pick solo = [] (FilterControl& p) -> juce::Component& { return p.soloButton; };
const Pick frequencyLabel = [] (FilterControl& p) -> juce::Component& { return p.frequencyLabel; };
const Pick frequencyBox = [] (FilterControl& p) -> juce::Component& { return p.frequencyBox; };
const Pick frequencyBackground = [] (FilterControl& p) -> juce::Component& { return p.frequencyBoxBackground; };
const Pick transposeLabel = [] (FilterControl& p) -> juce::Component& { return p.transposeLabel; };
const Pick transpositionBox = [] (FilterControl& p) -> juce::Component& { return *p.transpositionBox; };
const Pick transpositionBackground = [] (FilterControl& p) -> juce::Component& { return p.transpositionBoxBackground; };

using K = FilterControl::KnobPosition;

/** Every child of a panel where the layout table puts it, with the font
    the mode gives it. */
std::vector<Placement> placements (bool overviewMode, bool resonant)
{
    // Panel width, mode and group feed EditorLayout::Panel, so the expected rectangles follow the
    // layout table rather than fixed numbers.
    const auto size = EditorLayout::panelSize (overviewMode, resonant);
    const EditorLayout::Panel l (size.x, overviewMode, resonant);

    // Row labels use Myriad at height 12 in overview and at 17 points in normal mode. The boxes
    // use the default typeface at 12 or 17.
    const auto rowFont = overviewMode ? myriadHeight (12) : myriadPoints (17);
    const auto boxFont = plain (overviewMode ? 12.0f : 17.0f);

    // Each letter shares its button's rectangle. The panel's buttons[1] is the dynamics button,
    // yet it sits in layout slot 2, because slot 1 holds the separate soloButton.
    std::vector<Placement> rows {
        { "title", title, l.title, dinPoints (overviewMode ? 20.0f : 27.0f) },
        { "enable", button (0), l.buttons[0], {} },
        { "E", letter (0), l.buttons[0], {} },
        { "solo", solo, l.buttons[1], {} },
        { "S", letter (1), l.buttons[1], {} },
        { "dynamics", button (1), l.buttons[2], {} },
        { "D", letter (2), l.buttons[2], {} },
        { "frequency label", frequencyLabel, l.frequencyLabel, rowFont },
        { "frequency box", frequencyBox, l.frequencyBox, boxFont },
        { "frequency background", frequencyBackground, l.frequencyBackground, {} },
    };

    if (resonant)
    {
        rows.push_back ({ "transposition label", transposeLabel, l.transposeLabel, rowFont });
        rows.push_back ({ "transposition box", transpositionBox, l.transpositionBox, boxFont });
        rows.push_back ({ "transposition background", transpositionBackground, l.transpositionBackground, {} });
    }

    static const char* const knobNames[] = { "gain", "Q", "threshold", "ratio", "attack", "hold", "release" };
    static const char* const boxNames[] = { "gain box", "Q box", "threshold box", "ratio box", "attack box", "hold box", "release box" };
    static const char* const labelNames[] = { "gain label", "Q label", "threshold label", "ratio label", "attack label", "hold label", "release label" };

    // Three children per knob (the knob, its value box and its name label), each at the knob's
    // index in the layout's arrays.
    for (int k = 0; k < K::numKnobs; ++k)
    {
        rows.push_back ({ knobNames[k], knob (k), l.knobs[k], {} });
        rows.push_back ({ boxNames[k], box (k), l.knobBoxes[k], myriadPoints (overviewMode ? 12.0f : 16.0f) });
        rows.push_back ({ labelNames[k], nameLabel (k), l.knobLabels[k], overviewMode ? dinHeight (14) : dinPoints (18) });
    }

    return rows;
}

// Index 3 picks an octave band and 11 a resonant band. Each case sizes the panel with panelSize
// for its mode and group.
std::vector<LayoutCase> layoutCases()
{
    return {
        { "OctaveOverview", 3, true, EditorLayout::panelSize (true, false), placements (true, false) },
        { "ResonantOverview", 11, true, EditorLayout::panelSize (true, true), placements (true, true) },
        { "OctaveNormal", 3, false, EditorLayout::panelSize (false, false), placements (false, false) },
        { "ResonantNormal", 11, false, EditorLayout::panelSize (false, true), placements (false, true) },
    };
}

struct PanelLayout : ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (PanelLayout, PlacesEveryChildWithItsFont)
{
    const auto& c = GetParam();
    KovuAudioProcessor processor;
    auto panel = makePanel (processor, c.index);
    // Visibility and mode are set before the bounds here; the other order is tested separately
    // below.
    panel->setVisible (true);
    panel->setOverviewMode (c.overview);
    panel->setBounds (0, 0, c.size.x, c.size.y);

    for (const auto& placement : c.placements)
    {
        SCOPED_TRACE (placement.child);
        auto& child = placement.pick (*panel);
        EXPECT_EQ (child.getBounds(), placement.bounds);

        // Fonts are checked only on rows that have one. The child must then be a juce::Label, and
        // the ASSERT stops this case before the dereference if it is not.
        if (placement.font.face != Face::none)
        {
            auto* label = dynamic_cast<juce::Label*> (&child);
            ASSERT_NE (label, nullptr);
            const auto expected = placement.font.make();
            EXPECT_EQ (label->getFont().getTypefaceName(), expected.getTypefaceName());
            // The typeface is compared by name only, so style is not checked. The height is
            // compared as a float.
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), expected.getHeight());
        }

        // Cached children draw at their bounds, hidden ones included.
        if (auto* knobChild = dynamic_cast<zarq::FilmStrip::Slider*> (&child))
        {
            // The OpenGL bounds must equal the component bounds, even for knobs hidden in overview
            // mode.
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

    // Bounds start at the origin with the size panelSize gives for an octave panel in that mode.
    const auto octaveArea = [] (bool overviewMode) { const auto size = EditorLayout::panelSize (overviewMode, false); return juce::Rectangle<int> (size.x, size.y); };
    const Step normalStep { false, octaveArea (false) };
    const Step overviewStep { true, octaveArea (true) };
    // Expected value-box heights: Myriad at 16 points in normal mode and 12 in overview, as in the
    // placements table.
    const auto normalFont = juce::Font (myriadRegularFont).withPointHeight (16.0f).getHeight();
    const auto overviewFont = juce::Font (myriadRegularFont).withPointHeight (12.0f).getHeight();

    // Runs the mode sequence twice, once setting bounds before each mode change and once after,
    // with a fresh processor and panel each time.
    for (const auto boundsFirst : { false, true })
    {
        SCOPED_TRACE (boundsFirst ? "bounds first" : "mode first");
        KovuAudioProcessor processor;
        auto panel = makePanel (processor, 2);
        panel->setVisible (true);
        panel->setBounds (normalStep.bounds);

        // overview, normal, overview switches both ways, and the last switch starts from a state
        // that a switch itself produced.
        for (const auto& step : { overviewStep, normalStep, overviewStep })
        {
            if (boundsFirst)
                panel->setBounds (step.bounds);

            panel->setOverviewMode (step.overview);

            if (! boundsFirst)
                panel->setBounds (step.bounds);

            SCOPED_TRACE (step.overview ? "overview" : "normal");
            // The expected layout comes from the step's width and mode, so a panel still laid out
            // for the old mode fails these checks.
            const EditorLayout::Panel layout (step.bounds.getWidth(), step.overview, false);
            EXPECT_EQ (panel->sliders[K::gainKnob].getBounds(), layout.knobs[K::gainKnob]);
            EXPECT_EQ (panel->titleLabel.getBounds(), layout.title);
            EXPECT_EQ (panel->frequencyBox.getBounds(), layout.frequencyBox);
            EXPECT_FLOAT_EQ (panel->valueBoxes[K::gainKnob]->getFont().getHeight(), step.overview ? overviewFont : normalFont);
        }
    }
}
} // namespace
} // namespace filter_control_test
