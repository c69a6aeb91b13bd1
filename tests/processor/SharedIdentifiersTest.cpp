/*
 * Checks that constants shared through headers agree across translation units and keep the exact
 * text written into saved states. It also checks that the frequency label table has ten entries
 * with known first, middle and last text. Finally, it checks that each of the three shared font
 * objects resolves to a typeface of the expected family and weight that can measure text.
 */
#include <gtest/gtest.h>

#include "SharedIdentifiersOtherUnit.h"
#include "editor/KovuFonts.h"
#include "processor/KovuIdentifiers.h"
#include "spectrum/FrequencyLabels.h"

namespace shared_identifiers_test
{
namespace
{
TEST (SharedIdentifiers, CopiesInDifferentUnitsCompareEqual)
{
    // Two identifiers made from the same text in different units must compare equal; the lines
    // after pin the exact spelling, since a saved document is read back by these names.
    EXPECT_EQ (frequencyIdt, testunit::frequencyFromAnotherUnit());
    EXPECT_EQ (frequencyIdt.toString(), "frequency");
    EXPECT_EQ (zarq::saveDataVersionNumberIdt.toString(), "SaveDataVersionNumber");
    EXPECT_EQ (zarq::ValueTreeHelpers::apvtsIDIdt.toString(), "id");
    EXPECT_EQ (zarq::saveDataTagIdt.toString(), "SaveDataAppTag");
    EXPECT_EQ (soloBandIdt.toString(), "soloBandNum");
    EXPECT_EQ (subFiltersTreeIdt.toString(), "SubFiltersTree");
}

TEST (SharedIdentifiers, TenFrequencyLabels)
{
    ASSERT_EQ (std::size (freqLabelText), 10u);
    EXPECT_EQ (freqLabelText[0], "27.5");
    EXPECT_EQ (freqLabelText[6], "2K");
    EXPECT_EQ (freqLabelText[9], "20K");
}

TEST (SharedFonts, TheThreeFacesComeFromEmbeddedData)
{
    // Each row pairs a shared font with the family its typeface must report and whether its style
    // name must contain "Bold".
    struct Row
    {
        const juce::Font& font;
        const char* family;
        bool bold;
    };
    const Row rows[] = { { dinFont, "Roboto Condensed", true },
                         { myriadBoldFont, "Open Sans", true },
                         { myriadRegularFont, "Open Sans", false } };

    for (const auto& row : rows)
    {
        auto typeface = row.font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), row.family);
        // The reported style is streamed into the failure message, so a mismatch shows what the
        // typeface actually called itself.
        EXPECT_EQ (typeface->getStyle().containsIgnoreCase ("Bold"), row.bold) << typeface->getStyle();
        // A positive width shows the typeface really has glyphs to measure, not just a name.
        EXPECT_GT (row.font.getStringWidthFloat ("Kalvo"), 0.0f);
    }
}
} // namespace
} // namespace shared_identifiers_test
