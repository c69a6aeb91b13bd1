/*
 * Checks zarq::ValueTreeCallback and its owner zarq::ValueTreeCallbacks against a juce::ValueTree.
 * Each test builds a tree and attaches callbacks that record what they receive in local vectors or
 * variables. It then changes properties and compares what was recorded. The expectations are
 * these: a callback fires only when its own property really changes; it also fires once at
 * construction when its last argument is true; it hears sub-trees that share the root's type; it
 * runs on the thread that made the change; and it stops once destroyed. The last test expects
 * ValueTreeCallbacks to keep callbacks of different value types alive and destroy them newest
 * first.
 */
#include "zarq/core/ValueTreeCallbacks.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace value_tree_callback_test
{
namespace
{
// The root tree and the child expected to be heard both get this type; a child of any other type
// is expected to be ignored.
const juce::Identifier bandType ("octaveFilters0");
const juce::Identifier frequency ("frequency");

TEST (ValueTreeCallback, CallsOnChangesOnlyAndOnceAtCreationWhenAsked)
{
    juce::ValueTree tree (bandType);
    tree.setProperty (frequency, 80.0, nullptr);

    // quiet is attached with false and must stay empty until a real change; eager is attached with
    // true and must first receive the 80 already held.
    std::vector<float> quiet, eager;
    zarq::ValueTreeCallback<float> notAtOnce (
        tree, frequency, [&] (float v) { quiet.push_back (v); }, false);
    zarq::ValueTreeCallback<float> atOnce (
        tree, frequency, [&] (float v) { eager.push_back (v); }, true);

    EXPECT_TRUE (quiet.empty());
    EXPECT_EQ (eager, (std::vector<float> { 80.0f }));

    // Writing the value it already holds sends nothing.
    tree.setProperty (frequency, 80.0, nullptr);
    EXPECT_TRUE (quiet.empty());

    // 160 differs from 80, so each callback gains exactly one entry, and the write to "other" that
    // follows must add nothing to either vector.
    tree.setProperty (frequency, 160.0, nullptr);
    tree.setProperty ("other", 1, nullptr);
    EXPECT_EQ (quiet, (std::vector<float> { 160.0f }));
    EXPECT_EQ (eager, (std::vector<float> { 80.0f, 160.0f }));
}

TEST (ValueTreeCallback, HearsSubTreesOfTheSameTypeOnly)
{
    juce::ValueTree tree (bandType);
    juce::ValueTree sameType (bandType);
    juce::ValueTree otherType ("resonantFilters0");
    tree.appendChild (sameType, nullptr);
    tree.appendChild (otherType, nullptr);

    std::vector<float> heard;
    zarq::ValueTreeCallback<float> callback (
        tree, frequency, [&] (float v) { heard.push_back (v); }, false);

    // The other-type child is written first, so if it were heard, 1 would lead the vector and the
    // comparison with {2} would fail.
    otherType.setProperty (frequency, 1.0, nullptr);
    sameType.setProperty (frequency, 2.0, nullptr);

    EXPECT_EQ (heard, (std::vector<float> { 2.0f }));
}

TEST (ValueTreeCallback, ConvertsThePropertyToTheValueType)
{
    juce::ValueTree tree (bandType);
    tree.setProperty ("text", "2.5", nullptr);
    tree.setProperty ("flag", 1, nullptr);

    // Each target starts at a value no conversion would give (-1, true, a non-void var), so a
    // callback that never ran fails its check.
    float asFloat = -1.0f;
    int missingAsInt = -1;
    bool missingAsBool = true, flag = false;
    juce::var asVar, missingAsVar ("not void");

    // The string "2.5" is expected to arrive converted to the float 2.5, while the var callback
    // further down receives it unconverted, still a string.
    zarq::ValueTreeCallback<float> a (
        tree, "text", [&] (float v) { asFloat = v; }, true);
    // A missing property is still delivered at construction: as 0 to an int, false to a bool and a
    // void var to a var.
    zarq::ValueTreeCallback<int> b (
        tree, "missing", [&] (int v) { missingAsInt = v; }, true);
    zarq::ValueTreeCallback<bool> c (
        tree, "missing", [&] (bool v) { missingAsBool = v; }, true);
    zarq::ValueTreeCallback<bool> d (
        tree, "flag", [&] (bool v) { flag = v; }, true);
    zarq::ValueTreeCallback<juce::var> e (
        tree, "text", [&] (juce::var v) { asVar = v; }, true);
    zarq::ValueTreeCallback<juce::var> f (
        tree, "missing", [&] (juce::var v) { missingAsVar = v; }, true);

    EXPECT_EQ (asFloat, 2.5f);
    EXPECT_EQ (missingAsInt, 0);
    EXPECT_FALSE (missingAsBool);
    EXPECT_TRUE (flag);
    EXPECT_TRUE (asVar.isString());
    EXPECT_EQ (asVar.toString(), "2.5");
    EXPECT_TRUE (missingAsVar.isVoid());
}

TEST (ValueTreeCallback, RunsOnTheChangingThreadAndStopsListeningWhenDestroyed)
{
    juce::ValueTree tree (bandType);
    std::thread::id calledOn;
    int calls = 0;

    {
        zarq::ValueTreeCallback<int> callback (
            tree, "soloBandNum", [&] (int) {
                calledOn = std::this_thread::get_id();
                ++calls;
            },
            false);

        // The write happens on another thread, and join comes before the checks, so calls and
        // calledOn are only read after the writer has finished.
        std::thread writer ([&] { tree.setProperty ("soloBandNum", 3, nullptr); });
        // The id is taken before join, because a joined std::thread no longer refers to a thread
        // and reports a default id.
        const auto writerId = writer.get_id();
        writer.join();

        EXPECT_EQ (calls, 1);
        EXPECT_EQ (calledOn, writerId);
    }

    // The callback has gone out of scope, so this change to a new value must leave calls at 1.
    tree.setProperty ("soloBandNum", 4, nullptr);
    EXPECT_EQ (calls, 1);
}

TEST (ValueTreeCallbacks, OwnsMixedCallbacksAndDestroysTheLastAddedFirst)
{
    juce::ValueTree tree (bandType);
    std::vector<juce::String> destroyed;

    // Each function's captured guard records its destruction.
    struct Guard
    {
        std::vector<juce::String>* log;
        juce::String name;
        ~Guard() { log->push_back (name); }
    };

    std::vector<juce::String> calls;

    {
        zarq::ValueTreeCallbacks callbacks;
        // Each guard is shared by a local pointer and by the copy its lambda captures. Once the
        // locals are reset below, the lambda holds the last reference, so a guard's destructor
        // runs exactly when its callback's function is destroyed.
        std::shared_ptr<Guard> a (new Guard { &destroyed, "a" });
        std::shared_ptr<Guard> b (new Guard { &destroyed, "b" });
        std::shared_ptr<Guard> c (new Guard { &destroyed, "c" });

        callbacks.add<float> (
            tree, frequency, [a, &calls] (float) { calls.push_back ("a"); }, true);
        callbacks.add<bool> (
            tree, "flag", [b, &calls] (bool) { calls.push_back ("b"); }, false);
        callbacks.add<int> (
            tree, "index", [c, &calls] (int) { calls.push_back ("c"); }, true);

        a.reset();
        b.reset();
        c.reset();
        EXPECT_EQ (callbacks.size(), 3);
        // Only a and c were added with true, so only they ran at creation, in the order they were
        // added.
        EXPECT_EQ (calls, (std::vector<juce::String> { "a", "c" }));

        tree.setProperty ("flag", true, nullptr);
        EXPECT_EQ (calls.back(), "b");
    }

    // The guards record destruction in the reverse of the add order: c, then b, then a.
    EXPECT_EQ (destroyed, (std::vector<juce::String> { "c", "b", "a" }));
}
} // namespace
} // namespace value_tree_callback_test
