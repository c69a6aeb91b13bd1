// Every frame holds the message thread (the framework paints its components
// in it), so a frame may spend only so long preparing pictures (redrawing
// and uploading them): the rest waits for the next frames, and the picture
// changes only once everything in it is ready.

#include "support/OpenGLEditorFixture.h"
#include "zarq/rendering/FrameRequests.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

namespace frame_preparation_test
{
namespace
{
constexpr int prepareMs = 20;
constexpr int nodeCount = 12;

/** A node whose picture takes a while to prepare. When drawn, it notes
    whether a node of its set was still waiting for its picture. */
class SlowNode : public zarq::OpenGLSubRenderer
{
public:
    SlowNode (zarq::OpenGLMasterRenderer& masterToUse, const std::vector<std::unique_ptr<SlowNode>>& setToCheck, juce::Rectangle<int> areaToUse)
        : set (setToCheck),
          area (areaToUse)
    {
        setMasterRenderer (&masterToUse, true);
    }

    ~SlowNode() override { leaveRendererTree(); }

    juce::Rectangle<int> getComposedArea() override { return area; }
    bool redrawsEveryFrame() const override { return false; }
    bool wantsPreparation() override { return pending.load(); }

    void prepareOpenGL() override
    {
        juce::Thread::sleep (prepareMs);

        {
            const std::lock_guard<std::mutex> held (lock);
            ++preparedInFrame[context->getFrameNumber()];
        }

        pending = false;
    }

    void renderOpenGL() override
    {
        for (const auto& node : set)
            if (node->pending.load())
                drawnBeforeAllWereReady = true;

        ++draws;
    }

    /** A new picture to prepare. Any thread. */
    void renew()
    {
        pending = true;
        markContentChanged();
        zarq::FrameRequests::request();
    }

    /** How many nodes were prepared in each frame, by frame number. */
    static std::map<int, int> preparedPerFrame()
    {
        const std::lock_guard<std::mutex> held (lock);
        return preparedInFrame;
    }

    static void forget()
    {
        const std::lock_guard<std::mutex> held (lock);
        preparedInFrame.clear();
    }

    std::atomic<bool> pending { false }, drawnBeforeAllWereReady { false };
    std::atomic<int> draws { 0 };

private:
    const std::vector<std::unique_ptr<SlowNode>>& set;
    juce::Rectangle<int> area;

    static inline std::mutex lock;
    static inline std::map<int, int> preparedInFrame;
};

/** Notes the frames it is drawn in (the frame's number, on the render
    thread). */
struct FrameLog
{
    void note (int frame)
    {
        const std::lock_guard<std::mutex> held (lock);
        frames.insert (frame);
    }

    std::set<int> get()
    {
        const std::lock_guard<std::mutex> held (lock);
        return frames;
    }

    std::mutex lock;
    std::set<int> frames;
};

/** A component the framework paints again and again; notes the frames it
    is painted in. */
class Flicker : public juce::Component,
                private juce::Timer
{
public:
    explicit Flicker (zarq::WindowOpenGLContext& contextToUse) : context (contextToUse) { startTimer (5); }
    ~Flicker() override { stopTimer(); }

    void paint (juce::Graphics& g) override
    {
        painted.note (context.getFrameNumber());
        g.fillAll (juce::Colour ((juce::uint32) (0xff000000 | (juce::uint32) ++paints)));
    }

    FrameLog painted;

private:
    void timerCallback() override { repaint(); }

    zarq::WindowOpenGLContext& context;
    int paints = 0;
};

/** A node over most of the window that changes in every frame. */
class LargeNode : public zarq::OpenGLSubRenderer
{
public:
    LargeNode (zarq::OpenGLMasterRenderer& masterToUse, juce::Rectangle<int> areaToUse)
        : area (areaToUse)
    {
        setMasterRenderer (&masterToUse, true);
    }

    ~LargeNode() override { leaveRendererTree(); }

    juce::Rectangle<int> getComposedArea() override { return area; }
    bool redrawsEveryFrame() const override { return true; }

    void renderOpenGL() override
    {
        drawn.note (context->getFrameNumber());
        zarq::FrameRequests::request();
    }

    FrameLog drawn;

private:
    juce::Rectangle<int> area;
};

/** A component the framework paints (on the render thread, in a frame). */
class Label : public juce::Component
{
public:
    explicit Label (zarq::WindowOpenGLContext& contextToUse) : context (contextToUse) {}

    void paint (juce::Graphics& g) override
    {
        painted.note (context.getFrameNumber());
        g.fillAll (juce::Colours::white);
    }

    FrameLog painted;

private:
    zarq::WindowOpenGLContext& context;
};

struct BudgetCase
{
    const char* name;
    bool frameworkPaints;
};

void PrintTo (const BudgetCase& c, std::ostream* out) { *out << c.name; }

class FramePreparation : public testsupport::OpenGLEditorFixture,
                         public ::testing::WithParamInterface<BudgetCase>
{
protected:
    void TearDown() override
    {
        flicker.reset();
        nodes.clear();
        OpenGLEditorFixture::TearDown();
    }

    std::vector<std::unique_ptr<SlowNode>> nodes;
    std::unique_ptr<Flicker> flicker;
};

TEST_P (FramePreparation, SpreadsPicturesOverFramesAndShowsThemOnceAllAreReady)
{
    openEditor ({ { juce::Colours::red, juce::Colours::blue, { 20, 200, 60, 40 } } });

    for (int i = 0; i < nodeCount; ++i)
        nodes.push_back (std::make_unique<SlowNode> (*editor, nodes, juce::Rectangle<int> (10 + 12 * i, 10, 8, 8)));

    if (GetParam().frameworkPaints)
    {
        flicker = std::make_unique<Flicker> (editor->context);
        flicker->setBounds (300, 200, 20, 20);
        editor->content.addAndMakeVisible (*flicker);
    }

    ASSERT_TRUE (probe->waitForFrames (3));
    SlowNode::forget();

    // Twelve pictures of 20 ms each: 240 ms of work, which no frame may take
    // on whole.
    for (auto& node : nodes)
        node->renew();

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] {
        zarq::FrameRequests::request();
        return std::all_of (nodes.begin(), nodes.end(), [] (const auto& node) { return ! node->pending.load() && node->draws.load() > 0; });
    },
                                                   20000));

    // The framework may miss a frame now and then (its repaint came too
    // late): the smaller budget holds for the frames in which it painted.
    const auto perFrame = SlowNode::preparedPerFrame();
    const auto frameworkFrames = flicker != nullptr ? flicker->painted.get() : std::set<int>();
    int total = 0, most = 0, mostBesideFramework = 0;

    for (const auto& [frame, count] : perFrame)
    {
        total += count;
        most = std::max (most, count);

        if (frameworkFrames.count (frame) > 0)
            mostBesideFramework = std::max (mostBesideFramework, count);
    }

    EXPECT_EQ (total, nodeCount);
    // 30 ms, or 10 ms beside the framework, and at least one a frame.
    EXPECT_LE (most, 2) << "pictures prepared in one frame";
    EXPECT_GE ((int) perFrame.size(), nodeCount / 2);

    if (GetParam().frameworkPaints)
    {
        EXPECT_GT (std::count_if (perFrame.begin(), perFrame.end(), [&] (const auto& entry) { return frameworkFrames.count (entry.first) > 0; }), nodeCount / 2)
            << "frames that prepared and in which the framework painted";
        EXPECT_LE (mostBesideFramework, 1) << "pictures prepared in a frame in which the framework painted";
    }

    for (const auto& node : nodes)
        EXPECT_FALSE (node->drawnBeforeAllWereReady.load()) << "a frame drew while pictures were still being prepared";
}

// A frame that redraws most of the window in one in which the framework
// paints too would hold the message thread for both: the redraw waits for the
// next frame.
TEST_F (FramePreparation, LeavesALargeRedrawOutOfFramesInWhichTheFrameworkPaints)
{
    openEditor ({ { juce::Colours::red, juce::Colours::blue, { 20, 200, 60, 40 } } });

    Label label (editor->context);
    label.setBounds (300, 200, 20, 20);
    editor->content.addAndMakeVisible (label);

    LargeNode node (*editor, editor->getLocalBounds().reduced (10));
    ASSERT_TRUE (probe->waitForFrames (5));

    // The label's first paint may take two frames in a row, and a redraw is
    // left out of one frame only: the rounds start once the node has been
    // drawn in frames of its own, and only their paints are looked at.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! label.painted.get().empty() && ! node.drawn.get().empty(); }, 10000));
    const auto settled = node.drawn.get().size();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return node.drawn.get().size() > settled + 2; }, 10000));
    const auto firstPaints = label.painted.get();

    for (int round = 0; round < 5; ++round)
    {
        const auto paints = label.painted.get().size();
        label.repaint();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return label.painted.get().size() > paints; }, 10000));

        const auto draws = node.drawn.get().size();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return node.drawn.get().size() > draws + 2; }, 10000));
    }

    const auto painted = label.painted.get(), drawn = node.drawn.get();
    ASSERT_GE (painted.size(), firstPaints.size() + 5);

    for (const auto frame : painted)
    {
        if (firstPaints.count (frame) == 0)
        {
            EXPECT_EQ (drawn.count (frame), 0u) << "frame " << frame << " drew the large node and painted the label";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Frames,
                          FramePreparation,
                          ::testing::Values (BudgetCase { "quiet", false },
                                             BudgetCase { "frameworkPaintingToo", true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
} // namespace frame_preparation_test
