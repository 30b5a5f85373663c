/*
 * Checks how a PDF font name becomes an installed face: first through the pairs in config.ini,
 * then as an installed family, whole or cut at a hyphen or comma, and last as the default face.
 * The table is process-wide, so the order of calls matters: a test writes the file, calls
 * loadFontMapping to read it, and then asks mapFaceName. Once a table is loaded, later edits have
 * no effect until resetFontNameMap drops it.
 */
#include "capture/font_name_map.h"

#include "capture/os_fonts.h"
#include "config/settings.h"
#include "pdflib/font_mapping.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace docmint {
namespace {

// Every test starts from a program folder of its own and a forgotten table. loadFontMapping is the
// look at config.ini that the library makes before every page.
class FontNameMapTest : public testing::Test {
protected:
    void SetUp() override { resetFontNameMap(); }
    void TearDown() override { resetFontNameMap(); }
    void writeConfig(const std::string &text) { test::writeFile(dataConfigPath(), text); }

    // Constructed before SetUp and destroyed after TearDown, so writeConfig and both resets work
    // on this test's own folder.
    test::IsolatedSettings settings_;
};

TEST_F(FontNameMapTest, OsFontListHoldsInstalledFamiliesAnyCase) {
    ASSERT_FALSE(osFontList().empty());
    EXPECT_TRUE(isOsFontFamily("DejaVu Sans"));
    EXPECT_TRUE(isOsFontFamily("dejavu SANS"));
    EXPECT_FALSE(isOsFontFamily("No Such Family"));
    EXPECT_FALSE(isOsFontFamily(""));
}

// A return of 0 means no table, and then there is no default face either: a name that is not
// installed maps to the empty string. This expects a machine without a family called Helvetica.
TEST_F(FontNameMapTest, WithoutConfigOnlyInstalledNamesSurvive) {
    EXPECT_EQ(loadFontMapping(), 0);
    EXPECT_EQ(mapFaceName("Helvetica"), "");
    EXPECT_EQ(mapFaceName("DejaVu Sans"), "DejaVu Sans");
    EXPECT_EQ(mapFaceName("DejaVu Serif-Bold"), "DejaVu Serif");  // cut at the hyphen
    EXPECT_EQ(mapFaceName("dejavu sans,Light"), "dejavu sans");   // the candidate's own spelling
    EXPECT_EQ(mapFaceName(""), "");
}

TEST_F(FontNameMapTest, PairsThenInstalledNamesThenDefaultFace) {
    writeConfig(
        "[FontNameMapping]\nFontCount=2\nDefaultFontName=DejaVu Serif\n"
        "PdfFontName1=Helvetica\nOsFontName1=Liberation Sans\n"
        "PdfFontName2=DejaVu Sans\nOsFontName2=Liberation Mono\n");
    EXPECT_EQ(loadFontMapping(), 1);
    EXPECT_EQ(mapFaceName("Helvetica"), "Liberation Sans");
    EXPECT_EQ(mapFaceName("helvetica"), "DejaVu Serif");       // pairs compare case-sensitively
    EXPECT_EQ(mapFaceName("DejaVu Sans"), "Liberation Mono");  // a pair wins over the font list
    EXPECT_EQ(mapFaceName("DejaVu Sans Mono"), "DejaVu Sans Mono");
    // Neither the whole name nor "Unknown", its part before the hyphen, is installed, so the
    // default face is left.
    EXPECT_EQ(mapFaceName("Unknown-Regular"), "DejaVu Serif");
    EXPECT_EQ(fontNameMap().mappingCount, 2);
}

TEST_F(FontNameMapTest, MissingKeysReadAsTheirDefaultsAndLongNamesAreCut) {
    const std::string longName(40, 'x');
    writeConfig("[FontNameMapping]\nFontCount=2\nPdfFontName1=" + longName +
                "\nOsFontName1=" + longName + "\n");
    ASSERT_EQ(loadFontMapping(), 1);
    const FontNameMap &map = fontNameMap();
    EXPECT_EQ(map.defaultFace, "Arial");
    EXPECT_EQ(map.pdfNames[0], longName.substr(0, 31));
    EXPECT_EQ(map.pdfNames[1], "Default");
    EXPECT_EQ(map.osNames[1], "Default");
    // The result is not an installed family: a pair's face is returned without a look at the font
    // list.
    EXPECT_EQ(mapFaceName(longName.substr(0, 31)), longName.substr(0, 31));
    EXPECT_EQ(mapFaceName("Default"), "Default");
}

TEST_F(FontNameMapTest, NegativeCountGivesNoPairsButTheDefaultFace) {
    writeConfig(
        "[FontNameMapping]\nFontCount=-3\nDefaultFontName=DejaVu Serif\nPdfFontName1=Helvetica\n"
        "OsFontName1=DejaVu Sans\n");
    // Only the pairs are missing; the table counts as loaded, unlike with a count of 0.
    EXPECT_EQ(loadFontMapping(), 1);
    EXPECT_TRUE(fontNameMap().pdfNames.empty());
    EXPECT_EQ(mapFaceName("Helvetica"), "DejaVu Serif");
}

TEST_F(FontNameMapTest, HugeCountIsBoundedInsteadOfStalling) {
    writeConfig(
        "[FontNameMapping]\nFontCount=2000000000\nPdfFontName1=Helvetica\nOsFontName1=DejaVu "
        "Sans\n");
    EXPECT_EQ(loadFontMapping(), 1);
    // mappingCount keeps the number as configured, so it can exceed the size of the name vectors
    // and must not be used as their bound.
    EXPECT_EQ(fontNameMap().mappingCount, 2000000000);
    EXPECT_LE(fontNameMap().pdfNames.size(), 1024u);
    EXPECT_EQ(mapFaceName("Helvetica"), "DejaVu Sans");
}

TEST_F(FontNameMapTest, ZeroCountIsLookedUpAgainButALoadedTableStays) {
    writeConfig("[FontNameMapping]\nFontCount=0\n");
    EXPECT_EQ(loadFontMapping(), 0);
    EXPECT_EQ(mapFaceName("Helvetica"), "");
    // A caller that keeps mapped faces can compare this number to learn that they were mapped
    // under another table.
    const uint64_t withoutTable = fontMappingGeneration();
    writeConfig(
        "[FontNameMapping]\nFontCount=1\nDefaultFontName=DejaVu Serif\n"
        "PdfFontName1=Helvetica\nOsFontName1=DejaVu Sans\n");
    EXPECT_EQ(loadFontMapping(), 1);
    EXPECT_EQ(mapFaceName("Helvetica"), "DejaVu Sans");
    EXPECT_NE(fontMappingGeneration(), withoutTable);  // faces mapped before are stale
    writeConfig(
        "[FontNameMapping]\nFontCount=1\nDefaultFontName=DejaVu Serif\n"
        "PdfFontName1=Helvetica\nOsFontName1=Liberation Mono\n");
    EXPECT_EQ(loadFontMapping(), 1);
    EXPECT_EQ(mapFaceName("Helvetica"), "DejaVu Sans");  // edits wait for the next start
}

}  // namespace
}  // namespace docmint
