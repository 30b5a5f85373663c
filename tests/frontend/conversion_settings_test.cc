// The settings a conversion reads: the layout settings and the code page of each page, read from
// the application profile and "config.ini", steer the layout; the conversion's own settings are
// read once per file.
#include "frontend/conversion_settings.h"

#include <gtest/gtest.h>

#include "config/codepage.h"
#include "config/settings.h"
#include "layout/layout_page.h"
#include "tests/layout/page_builder.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

using test::PageBuilder;

// One fixed scale for every layout here, so that differences between results come from the
// settings and not from the zoom.
const float kScale100 = test::scaleForZoom(100);

// Lays the page out as the conversion does at the start of a page: with the settings and the code
// page read from the store just now.
bool laidOutWithStoredSettings(PageLayout &layout, const PageBuilder &page) {
    // Read again on each call and not kept, which is what lets a test change the files between two
    // pages. The converter is built from the same reading, so layout and code page belong
    // together.
    const PageSettings settings = readPageSettings();
    CodePageConverter converter(settings.codePage);
    return layoutPage(layout, page.get(), kScale100, settings.layout, converter);
}

// Keeps empty entries too, so a comparison checks the position of each entry and the length of the
// list, not only which types occur.
std::vector<int32_t> typesOf(const PageLayout &layout) {
    std::vector<int32_t> types;
    for (const LayoutEntry &e : layout.entries) types.push_back(e.type);
    return types;
}

// One row gives the text of both settings files and the layout expected from them. An empty string
// leaves that file without any setting, so the defaults apply.
struct SettingsCase {
    const char *name;
    const char *profile;  // docmint.INI
    const char *config;   // config.ini
    // Only the entries in use, in order; the test fills up the rest with ENTRY_EMPTY.
    std::vector<int32_t> types;
    std::vector<std::string> texts;
    int32_t height;
    // Expected on every text entry of the page, not just on the first.
    uint32_t flags;
};

class SettingsTest : public testing::TestWithParam<SettingsCase> {};

const char *const kE = "\xc3\xa9";  // é in UTF-8

// Both files must be written before the layout, since the settings are read inside
// laidOutWithStoredSettings. The same page is used for all rows, so the files are the only thing
// that differs.
TEST_P(SettingsTest, SteerLayout) {
    const SettingsCase &c = GetParam();
    test::IsolatedSettings isolated;
    test::writeFile(profilePath(), c.profile);
    test::writeFile(dataConfigPath(), c.config);

    PageBuilder page(595, 842);
    // Gives each setting something to act on: a picture and a line to delete, two rows of text 14
    // apart to merge, and two words in the second row with a gap between them. The last word is a
    // non-ASCII letter, for the language setting.
    page.picture(10, 10, 20, 20)
        .line(10, 10, 100, 10)
        .word(u"ab", 100, 200)
        .word(u"c", 100, 214)
        .word(u"\u00e9", 115, 214);
    PageLayout layout;
    // The entries are examined below, so a failed layout ends the test at once.
    ASSERT_TRUE(laidOutWithStoredSettings(layout, page));

    std::vector<int32_t> types = c.types;
    // The page has six entries whatever is deleted. Removing the line, for example, leaves
    // picture, text, text and then three empty ones: the later entries move up and no hole is left
    // in the middle.
    types.resize(6, ENTRY_EMPTY);
    EXPECT_EQ(typesOf(layout), types);
    std::vector<std::string> texts;
    for (const LayoutEntry &e : layout.entries) {
        // The text pointer is followed only for text entries; pictures, lines and empty entries
        // are passed over first.
        if (e.type != ENTRY_TEXT) continue;
        texts.push_back(e.text->text);
        EXPECT_EQ(e.text->flags, c.flags);
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(layout.height, c.height);
}

// The second row under default settings. The space is not in the page's words: it is added for the
// gap between them, and with automatic spacing off the same row reads without it.
const std::string kCe = std::string("c ") + kE;
// The order when nothing is deleted or merged: the picture, the line, then one text for each row.
const std::vector<int32_t> kAll{ENTRY_PICTURE, ENTRY_LINE, ENTRY_TEXT, ENTRY_TEXT};

// Merging rows is on by default but works only with text boxes: Flag=1 alone gives "ab", a line
// break and the second row in one entry. Deleting line breaks turns that break into a space, and
// does nothing while the rows stay apart. Text boxes also change the height from 3483 to 2903,
// merged or not. In an English document the accented letter becomes a space, hence "c" and two
// spaces. CharSpaces=0 puts a space even between the letters of "ab".
INSTANTIATE_TEST_SUITE_P(
    Layout, SettingsTest,
    testing::Values(SettingsCase{"Defaults", "", "", kAll, {"ab", kCe}, 3483, 0},
                    SettingsCase{"DeleteGraphics",
                                 "[CGraphicsDlg]\nm_bDeleteGraphics=1\n",
                                 "",
                                 {ENTRY_PICTURE, ENTRY_TEXT, ENTRY_TEXT},
                                 {"ab", kCe},
                                 3483,
                                 0},
                    SettingsCase{"DeletePictures",
                                 "[CGraphicsDlg]\nm_bDeletePictures=1\n",
                                 "",
                                 {ENTRY_LINE, ENTRY_TEXT, ENTRY_TEXT},
                                 {"ab", kCe},
                                 3483,
                                 0},
                    SettingsCase{"DeleteBoth",
                                 "[CGraphicsDlg]\nm_bDeletePictures=1\nm_bDeleteGraphics=1\n",
                                 "",
                                 {ENTRY_TEXT, ENTRY_TEXT},
                                 {"ab", kCe},
                                 3483,
                                 0},
                    SettingsCase{"TextBoxMergesRows",
                                 "[m_bUseTextBox]\nFlag=1\n",
                                 "",
                                 {ENTRY_PICTURE, ENTRY_LINE, ENTRY_TEXT},
                                 {"ab\n" + kCe},
                                 2903,
                                 kFlagTextBox},
                    SettingsCase{"TextBoxDeletesLineBreaks",
                                 "[m_bUseTextBox]\nFlag=1\n[CHtml2pdf]\nm_bDeleteLineBreaks=1\n",
                                 "",
                                 {ENTRY_PICTURE, ENTRY_LINE, ENTRY_TEXT},
                                 {"ab " + kCe},
                                 2903,
                                 kFlagTextBox},
                    SettingsCase{"TextBoxWithoutMergeRows",
                                 "[m_bUseTextBox]\nFlag=1\n[CHtml2pdf]\nm_bMergeRows=0\n"
                                 "m_bDeleteLineBreaks=1\n",
                                 "",
                                 kAll,
                                 {"ab", kCe},
                                 2903,
                                 kFlagTextBox},
                    SettingsCase{"MergeRowsNeedTextBoxes",
                                 "[CHtml2pdf]\nm_bMergeRows=1\nm_bDeleteLineBreaks=1\n",
                                 "",
                                 kAll,
                                 {"ab", kCe},
                                 3483,
                                 0},
                    SettingsCase{"NoAutoSpace",
                                 "[m_bAutoSpace]\nFlag=0\n",
                                 "",
                                 kAll,
                                 {"ab", std::string("c") + kE},
                                 3483,
                                 0},
                    SettingsCase{"EnglishDocument",
                                 "[CLanguageDlg]\nm_idxLanguage=1\n",
                                 "",
                                 kAll,
                                 {"ab", "c  "},
                                 3483,
                                 0},
                    SettingsCase{"CharSpacesZero",
                                 "",
                                 "[Docmint]\nCharSpaces=0\n",
                                 kAll,
                                 {"a b", std::string("c  ") + kE},
                                 3483,
                                 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Guards against settings being remembered from the first page: the same page is laid out twice
// and only the profile changes in between. A setting changed during a run thus takes effect at the
// next page.
TEST(PageSettings, SettingsChangedBetweenPagesApplyToTheNextPage) {
    test::IsolatedSettings isolated;
    PageBuilder page;
    page.line(10, 10, 100, 10);
    PageLayout first, second;
    ASSERT_TRUE(laidOutWithStoredSettings(first, page));
    test::writeFile(profilePath(), "[CGraphicsDlg]\nm_bDeleteGraphics=1\n");
    ASSERT_TRUE(laidOutWithStoredSettings(second, page));
    // The first layout was made before the profile was written and keeps its line. In the second
    // the entry still exists but is empty, so index 0 can be read in both.
    EXPECT_EQ(first.entries[0].type, ENTRY_LINE);
    EXPECT_EQ(second.entries[0].type, ENTRY_EMPTY);
}

// Each expectation reads the settings afresh, so it sees the file as it stands at that moment. The
// two switches are turned off one at a time to show that neither affects the other.
TEST(PageSettings, ColumnAndTableDetectionAreOnUnlessTheProfileTurnsThemOff) {
    test::IsolatedSettings isolated;
    EXPECT_TRUE(readLayoutSettings().detectColumns);
    EXPECT_TRUE(readLayoutSettings().detectTables);
    test::writeFile(profilePath(), "[m_bDetectColumns]\nFlag=0\n");
    EXPECT_FALSE(readLayoutSettings().detectColumns);
    EXPECT_TRUE(readLayoutSettings().detectTables);
    // Replaces the whole profile and does not add to it. The column switch written before is gone,
    // so column detection is back to its default.
    test::writeFile(profilePath(), "[m_bDetectTables]\nFlag=0\n");
    EXPECT_TRUE(readLayoutSettings().detectColumns);
    EXPECT_FALSE(readLayoutSettings().detectTables);
}

TEST(PageSettings, TheJobsCharacterSpacingComesBeforeConfigIni) {
    test::IsolatedSettings isolated;
    test::writeFile(dataConfigPath(), "[Docmint]\nCharSpaces=150\n");
    // Shows first that the stored 150 is read when no job is given; without this the 0 below would
    // prove less.
    EXPECT_EQ(readPageSettings().layout.charSpaces, 150);
    JobSettings job;
    // Zero is chosen on purpose: it must count as a value the job brings. A test for "not zero" in
    // place of "present" would fall back to 150.
    job.charSpaces = 0;
    EXPECT_EQ(readPageSettings(job).layout.charSpaces, 0);
}

// UTF-8 is the default when nothing is stored. The name is handed on as text, just as it stands in
// the file.
TEST(PageSettings, CodePageComesFromConfigIni) {
    test::IsolatedSettings isolated;
    EXPECT_EQ(readPageSettings().codePage, "UTF-8");
    test::writeFile(dataConfigPath(), "[Docmint]\nCodePage=CP1252\n");
    EXPECT_EQ(readPageSettings().codePage, "CP1252");
}

// The interchange file's form: versioned unless the profile asks for the plain one.
TEST(ConversionSettings, InterchangeFormFromTheProfile) {
    test::IsolatedSettings isolated;
    EXPECT_EQ(readConversionSettings().interchangeForm, InterchangeForm::Versioned);
    test::writeFile(profilePath(), "[Settings]\nm_bPlainInterchange=1\n");
    EXPECT_EQ(readConversionSettings().interchangeForm, InterchangeForm::Plain);
    // An explicit 0 gives the same form as a missing key, so only turning the switch on changes
    // the result.
    test::writeFile(profilePath(), "[Settings]\nm_bPlainInterchange=0\n");
    EXPECT_EQ(readConversionSettings().interchangeForm, InterchangeForm::Versioned);
}

// The conversion's own settings: zoom and page range, From and To only for selected pages; what
// the job brings (its command line's values) comes before the profile.
struct ConversionSettingsCase {
    // One row: a profile, what the job brings, and the zoom and range expected from the two
    // together.
    const char *name;
    const char *profile;
    int zoom;
    bool selected;
    // For all pages the expected range is 1 to 100000, wide enough to take in every page without
    // knowing how many there are.
    int from, to;
    // Empty unless a row sets it, and then the profile decides. Rows fill it by position, zoom
    // first and page range second, so a change to the order of the fields in JobSettings changes
    // what these rows mean.
    JobSettings job{};
};

class ConversionSettingsTest : public testing::TestWithParam<ConversionSettingsCase> {};

// From and To are compared for all pages as well, so a stored range that slipped through would
// show even though selectedPages is false.
TEST_P(ConversionSettingsTest, ReadFromTheProfile) {
    const ConversionSettingsCase &c = GetParam();
    test::IsolatedSettings isolated;
    test::writeFile(profilePath(), c.profile);
    const ConversionSettings settings = readConversionSettings(c.job);
    EXPECT_EQ(settings.zoomRatio, c.zoom);
    EXPECT_EQ(settings.selectedPages, c.selected);
    EXPECT_EQ(settings.from, c.from);
    EXPECT_EQ(settings.to, c.to);
}

// A stored zoom out of range is held at a limit, so 1000 gives 200, whereas the command line drops
// such a zoom before it reaches the job. In JobRangeAndZoom the job's 60 and pages 2 to 4 replace
// the stored 150 and 3 to 7. In JobAllPages the range is present but not selected, which differs
// from having none: with none, the stored 3 to 7 would apply.
INSTANTIATE_TEST_SUITE_P(
    Conversion, ConversionSettingsTest,
    testing::Values(
        ConversionSettingsCase{"Defaults", "", 100, false, 1, 100000},
        ConversionSettingsCase{"Selected",
                               "[ZoomRatio]\nZoom=150\n[PageRangeType]\nType=1\n"
                               "[PageRange]\nFrom=3\nTo=7\n",
                               150, true, 3, 7},
        // With "All" the stored From and To are not read.
        ConversionSettingsCase{"AllIgnoresTheRange",
                               "[PageRangeType]\nType=0\n[PageRange]\nFrom=3\nTo=7\n", 100, false,
                               1, 100000},
        ConversionSettingsCase{"OtherTypeIsAll", "[PageRangeType]\nType=2\n", 100, false, 1,
                               100000},
        // A zoom edited by hand beyond 50..200 is held at the nearer end.
        ConversionSettingsCase{"ZoomAboveTheRange", "[ZoomRatio]\nZoom=1000\n", 200, false, 1,
                               100000},
        ConversionSettingsCase{"ZoomBelowTheRange", "[ZoomRatio]\nZoom=10\n", 50, false, 1, 100000},
        ConversionSettingsCase{"ZoomNegative", "[ZoomRatio]\nZoom=-7\n", 50, false, 1, 100000},
        ConversionSettingsCase{"JobRangeAndZoom",
                               "[ZoomRatio]\nZoom=150\n[PageRangeType]\nType=1\n"
                               "[PageRange]\nFrom=3\nTo=7\n",
                               60,
                               true,
                               2,
                               4,
                               {60, JobSettings::PageRange{true, 2, 4}, std::nullopt}},
        // A job for all pages ignores a stored range; its zoom was out of range, so
        // the stored one applies.
        ConversionSettingsCase{"JobAllPages",
                               "[ZoomRatio]\nZoom=150\n[PageRangeType]\nType=1\n"
                               "[PageRange]\nFrom=3\nTo=7\n",
                               150,
                               false,
                               1,
                               100000,
                               {std::nullopt, JobSettings::PageRange{}, std::nullopt}}),
    [](const auto &info) { return std::string(info.param.name); });

// The document type: 1 is DOCX, anything else stored is ".doc"; the type a job brings (the one its
// output was named for) comes before the profile.
struct DocumentTypeCase {
    const char *name;
    const char *profile;
    // Empty means the job brings no type and the profile decides.
    std::optional<DocumentType> job;
    DocumentType type;
};

class DocumentTypeTest : public testing::TestWithParam<DocumentTypeCase> {};

// Asks for the type in two ways, from the full conversion settings and on its own. The answers
// must agree; otherwise one caller could name a file for one type while another converts it as the
// other.
TEST_P(DocumentTypeTest, ReadFromTheJobOrTheProfile) {
    const DocumentTypeCase &c = GetParam();
    test::IsolatedSettings isolated;
    test::writeFile(profilePath(), c.profile);
    JobSettings job;
    job.documentType = c.job;
    EXPECT_EQ(readConversionSettings(job).documentType, c.type);
    EXPECT_EQ(readDocumentType(job), c.type);
}

// Used both alone, where it gives DOCX, and under a job that brings ".doc", where it must lose.
const char *const kStoredDocx = "[COptionsDlg]\nm_idxDocumentType=1\n";

// The stored value has to be the number 1: the text "docx" is not understood as a name and gives
// ".doc", as do 2 and -1. The last two rows show the job winning in both directions, over a stored
// DOCX and over an empty profile.
INSTANTIATE_TEST_SUITE_P(
    Types, DocumentTypeTest,
    testing::Values(
        DocumentTypeCase{"Default", "", std::nullopt, DocumentType::Doc},
        DocumentTypeCase{"Docx", kStoredDocx, std::nullopt, DocumentType::Docx},
        DocumentTypeCase{"Doc", "[COptionsDlg]\nm_idxDocumentType=0\n", std::nullopt,
                         DocumentType::Doc},
        DocumentTypeCase{"AboveTheRange", "[COptionsDlg]\nm_idxDocumentType=2\n", std::nullopt,
                         DocumentType::Doc},
        DocumentTypeCase{"Negative", "[COptionsDlg]\nm_idxDocumentType=-1\n", std::nullopt,
                         DocumentType::Doc},
        DocumentTypeCase{"NotANumber", "[COptionsDlg]\nm_idxDocumentType=docx\n", std::nullopt,
                         DocumentType::Doc},
        DocumentTypeCase{"JobDocOverStoredDocx", kStoredDocx, DocumentType::Doc, DocumentType::Doc},
        DocumentTypeCase{"JobDocxOverNothingStored", "", DocumentType::Docx, DocumentType::Docx}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace docmint
