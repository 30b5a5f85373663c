// Text block building: glyphs into words, lines and blocks, their code-page text, order and
// leading line feeds, driven with hand-made one-glyph text items.
#include "layout/text_blocks.h"

#include "config/codepage.h"
#include "interchange/family_widths.h"
#include "interchange/text_runs.h"
#include "layout/layout_page.h"
#include "model/glyph_placement.h"
#include "model/page_styles.h"
#include "tests/layout/page_builder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

namespace docmint {
namespace {

using test::Glyph;
using test::PageBuilder;

const float kScale100 = test::scaleForZoom(100);

// The tests below check the joining rules themselves: column detection is off unless a test
// turns it on.
LayoutSettings plainRules() {
    LayoutSettings s;
    s.detectColumns = false;
    return s;
}

LayoutSettings textBoxes(bool mergeRows = true, bool deleteLineBreaks = false) {
    LayoutSettings s = plainRules();
    s.useTextBox = true;
    s.mergeRows = mergeRows;
    s.deleteLineBreaks = deleteLineBreaks;
    return effectiveSettings(s);
}

std::vector<std::string> blockTexts(const PageObject &page, const LayoutSettings &settings,
                                    const char *codePage = "UTF-8") {
    CodePageConverter converter(codePage);
    std::vector<std::string> texts;
    for (const TextBlock &b : assembleTextBlocks(page, kScale100, settings, converter))
        texts.push_back(b.text);
    return texts;
}

using Texts = std::vector<std::string>;

// ---- Joining glyphs: one table of small pages and the blocks they give --------------------------

struct JoinCase {
    const char *name;
    std::function<void(PageBuilder &)> build;
    LayoutSettings settings;
    Texts expected;
};

LayoutSettings noAutoSpace(LayoutSettings s = plainRules()) {
    s.autoSpace = false;
    return s;
}

LayoutSettings charSpaces(int n, LayoutSettings s = plainRules()) {
    s.charSpaces = n;
    return s;
}

void PrintTo(const JoinCase &c, std::ostream *os) { *os << c.name; }

class JoinTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinTest, GivesBlocks) {
    PageBuilder page;
    GetParam().build(page);
    EXPECT_EQ(blockTexts(page.page(), GetParam().settings), GetParam().expected);
}

const JoinCase kJoinCases[] = {
    {"HelloGlyphsTouching",
     [](PageBuilder &p) { p.word(u"Hello", 100, 200); },
     plainRules(),
     {"Hello"}},
    {"GapAboveShareGivesSpace",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u"cd", 115, 200); },
     plainRules(),
     {"ab cd"}},
    {"GapWithoutAutoSpace",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u"cd", 115, 200); },
     noAutoSpace(),
     {"abcd"}},
    {"GapOfTwoAtTwelveGivesSpace",  // 2 > 1.8
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u"cd", 114, 200); },
     plainRules(),
     {"ab cd"}},
    {"GapExactlyAtShareGivesNone",  // 15 % of 20 is exactly 3
     [](PageBuilder &p) {
         Glyph g;
         g.fontHeight = 20;
         p.word(u"ab", 100, 200, g).word(u"cd", 115, 200, g);
     },
     plainRules(),
     {"abcd"}},
    {"DrawnSpaceIsTheOnlySpaceOfItsGap",  // justified: 3 pixels either side of the space glyph
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u" ", 115, 200).word(u"cd", 124, 200); },
     plainRules(),
     {"ab cd"}},
    {"RepeatedGlyphTakenOnce",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u"b", 106, 200); },
     plainRules(),
     {"ab"}},
    {"CharSpacesZeroJoinsSameTopBehindSpaces",
     [](PageBuilder &p) { p.word(u"Hello", 100, 200); },
     charSpaces(0),
     {"H e l l o"}},
    {"CharSpacesZeroWithTextBoxesKeepsBlocks",
     [](PageBuilder &p) { p.word(u"Hi", 100, 200); },
     charSpaces(0, textBoxes()),
     {"H", "i"}},
    {"StepBeyondCharSpacesEndsBlock",  // step 6 > 5; text boxes keep the blocks apart
     [](PageBuilder &p) { p.word(u"ab", 100, 200); },
     charSpaces(5, textBoxes()),
     {"a", "b"}},
    {"NextLineJoinsWithLineFeed",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u"cd", 100, 214); },
     textBoxes(),
     {"ab\ncd"}},
    {"LinesAtOnePitchJoin",  // steps 14, 14 and 15: whole pixels of one pitch
     [](PageBuilder &p) {
         p.word(u"ab", 100, 200).word(u"cd", 100, 214).word(u"ef", 100, 228).word(u"gh", 100, 243);
     },
     textBoxes(),
     {"ab\ncd\nef\ngh"}},
    {"ParagraphGapEndsBlock",  // step 18 after 14: beyond 1 + 12 / 10 pixels
     [](PageBuilder &p) {
         p.word(u"ab", 100, 200).word(u"cd", 100, 214).word(u"ef", 100, 232).word(u"gh", 100, 246);
     },
     textBoxes(),
     {"ab\ncd", "ef\ngh"}},
    {"NextLineJoinsWithSpaceWhenDeletingBreaks",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u"cd", 100, 214); },
     textBoxes(true, true),
     {"ab cd"}},
    {"NextLineOnePixelRightIsOwnBlock",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u"cd", 101, 214); },
     textBoxes(),
     {"ab", "cd"}},
    {"NextLineWithoutMergeRowsIsOwnBlock",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u"cd", 100, 214); },
     textBoxes(false),
     {"ab", "cd"}},
    {"NextLineInOtherStyleIsOwnBlock",
     [](PageBuilder &p) {
         Glyph bold;
         bold.bold = 1;
         p.word(u"ab", 100, 200).word(u"cd", 100, 214, bold);
     },
     textBoxes(),
     {"ab", "cd"}},
    {"LineTooFarBelowIsOwnBlock",  // tops 24 apart: not below 2 x 12
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u"cd", 100, 224); },
     textBoxes(),
     {"ab", "cd"}},
    // Text boxes part a line between table cells: at an upright rule across the glyphs, or at a
    // gap wider than two ems (24 pixels here); the gap 13 and the rule lie within CharSpaces.
    {"RuleBetweenCellsPartsTextBoxes",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).line(118, 180, 118, 210).word(u"cd", 125, 200); },
     textBoxes(),
     {"ab", " cd"}},
    {"RuleBetweenCellsJoinsFlowingLine",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).line(118, 180, 118, 210).word(u"cd", 125, 200); },
     plainRules(),
     {"ab cd"}},
    {"RuleEndingAboveGlyphsPartsNothing",  // the glyphs' middle is at 194
     [](PageBuilder &p) { p.word(u"ab", 100, 200).line(118, 150, 118, 190).word(u"cd", 125, 200); },
     textBoxes(),
     {"ab cd"}},
    {"LevelRuleBetweenGlyphsPartsNothing",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).line(110, 195, 130, 195).word(u"cd", 125, 200); },
     textBoxes(),
     {"ab cd"}},
    {"GapOverTwoEmsPartsTextBoxes",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u"cd", 137, 200); },
     textBoxes(),
     {"ab", " cd"}},
    {"GapOfTwoEmsKeepsTextBoxLine",
     [](PageBuilder &p) { p.word(u"ab", 100, 200).word(u"cd", 136, 200); },
     textBoxes(),
     {"ab cd"}},
    {"RotatedGlyphEndsBlockAndGivesNothing",
     [](PageBuilder &p) {
         Glyph turned;
         turned.chars = u"X";
         turned.x = 106;
         turned.y = 200;
         turned.orientation = 900;
         p.word(u"a", 100, 200).text(turned).word(u"c", 112, 200);
     },
     // "c" stands 6 pixels right of the end of "a", the last glyph taken.
     textBoxes(),
     {"a", " c"}},
    {"OtherItemsBetweenGlyphsAreSkipped",
     [](PageBuilder &p) {
         p.word(u"a", 100, 200).polygon().clip().line(1, 1, 5, 5).word(u"b", 106, 200);
     },
     plainRules(),
     {"ab"}},
    {"SameTopJoinedWhenTextBoxesOff",  // the right-hand block is made first
     [](PageBuilder &p) { p.word(u"right", 300, 200).word(u"left", 100, 200); },
     plainRules(),
     {"right left"}},
    {"BlocksOrderedTopDownStableOnEqualTop",
     [](PageBuilder &p) {
         p.word(u"low", 100, 400).word(u"b1", 300, 200).word(u"b2", 100, 200).word(u"top", 400, 50);
     },
     noAutoSpace(textBoxes()),
     {"top", "b1", "b2", "low"}},
};

INSTANTIATE_TEST_SUITE_P(Layout, JoinTest, testing::ValuesIn(kJoinCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- One glyph's text in the code page ----------------------------------------------------------

struct ConvertCase {
    const char *name;
    const char *codePage;
    std::u16string chars;
    int language;
    std::string expected;
};

class ConvertTest : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTest, GivesBytes) {
    const ConvertCase &c = GetParam();
    PageBuilder page;
    page.text(Glyph{c.chars, 10, 20});
    CodePageConverter converter(c.codePage);
    EXPECT_EQ(convertGlyph(converter, *page.page().items[0]->text, c.language), c.expected);
}

const ConvertCase kConvertCases[] = {
    {"Ascii", "UTF-8", u"A", 0, "A"},
    {"Ligature", "UTF-8", u"fi", 0, "fi"},
    {"AccentedAuto", "UTF-8", u"\u00e9", 0, "\xc3\xa9"},
    {"AccentedEnglishDocument", "UTF-8", u"\u00e9", 1, " "},
    {"AccentedInLatin1", "ISO-8859-1", u"\u00e9", 0, "\xe9"},
    {"NoFormBecomesSpace", "ISO-8859-1", u"\u4e2d", 0, " "},
    {"RealQuestionMarkStays", "ISO-8859-1", u"?", 0, "?"},
    // A character without a form whose code unit merely ends in 0x3F is still replaced.
    {"NoFormEndingIn3F", "ISO-8859-1", u"\u013f", 0, " "},
    {"GbLeftSingleQuote", "GBK", u"\u2018", 0, "'"},
    {"GbRightSingleQuote", "GBK", u"\u2019", 0, "'"},
    {"GbLeftDoubleQuote", "GBK", u"\u201c", 0, "\""},
    {"GbRightDoubleQuote", "GBK", u"\u201d", 0, "\""},
    {"GbOtherCharacterKept", "GBK", u"\u4e2d", 0, "\xd6\xd0"},
    {"ZeroUnitEndsText", "UTF-8", std::u16string(u"a\0b", 3), 0, "a"},
    // A character beyond U+FFFF arrives as a surrogate pair and converts whole.
    {"BeyondTheBasicPlane", "UTF-8", u"\U0001F600", 0, "\xf0\x9f\x98\x80"},
    {"BeyondTheBasicPlaneInGb18030", "GB18030", u"\U0002000B", 0, "\x95\x32\x83\x37"},
    {"BeyondTheBasicPlaneWithoutForm", "ISO-8859-1", u"\U0001F600", 0, " "},
    // Six three-byte characters: only the five that fit in 15 bytes are kept, none is split.
    {"LongTextKeepsWholeCharacters", "UTF-8", u"\u4e2d\u4e2d\u4e2d\u4e2d\u4e2d\u4e2d", 0,
     "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"},
};

INSTANTIATE_TEST_SUITE_P(Layout, ConvertTest, testing::ValuesIn(kConvertCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Blocks in output units ---------------------------------------------------------------------

TEST(TextBlocks, FinishedBlockIsScaledFromRunningHeight) {
    PageBuilder page;
    page.word(u"Hello", 100, 200);
    CodePageConverter converter("UTF-8");
    auto blocks = assembleTextBlocks(page.page(), kScale100, textBoxes(), converter);
    ASSERT_EQ(blocks.size(), 1u);
    // h = 12, width 5 x 6 = 30: x = (100 + 4) s, y = (200 - 18) s, width = 40 s, height = 12 s.
    EXPECT_EQ(blocks[0].x, 358);
    EXPECT_EQ(blocks[0].y, 627);
    EXPECT_EQ(blocks[0].width, 137);
    EXPECT_EQ(blocks[0].height, 41);
    EXPECT_FALSE(finishBlock(BlockUnderAssembly{}, kScale100));  // no text taken, no block
}

TEST(TextBlocks, FirstGlyphOfBlockComparesWithLastGlyphTakenBefore) {
    // With CharSpaces 0 every glyph is a block; text boxes keep them apart.
    PageBuilder page;
    page.word(u"a", 100, 200).word(u"b", 110, 300);
    EXPECT_EQ(blockTexts(page.page(), charSpaces(0, textBoxes())), (Texts{"a", " b"}));
}

TEST(TextBlocks, AbsurdCoordinatesStayInRange) {
    PageBuilder page;
    Glyph far{u"a", INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    Glyph back{u"b", INT_MIN, INT_MIN, INT_MIN, INT_MIN};
    page.text(far).text(back);
    CodePageConverter converter("UTF-8");
    auto blocks = assembleTextBlocks(page.page(), test::scaleForZoom(200), plainRules(), converter);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].x, INT_MAX);
    EXPECT_EQ(blocks[1].x, INT_MIN);
    std::vector<LayoutEntry> entries(2);
    EXPECT_TRUE(writeTextBlocks(entries, blocks, plainRules(), 3483).empty());
}

// ---- Leading line feeds -------------------------------------------------------------------------

struct FeedCase {
    const char *name;
    int32_t y, height;
    int64_t prevBottom;
    bool useTextBox;
    int32_t expected;
};

class FeedTest : public testing::TestWithParam<FeedCase> {};

TEST_P(FeedTest, Counts) {
    const FeedCase &c = GetParam();
    EXPECT_EQ(leadingLineFeeds(c.y, c.height, c.prevBottom, c.useTextBox, 3483), c.expected);
}

const FeedCase kFeedCases[] = {
    {"DistanceOverPitch", 300, 40, 140, false, 3},  // (300 - 140) / (40 + 13)
    {"Overlapping", 120, 40, 140, false, 0},
    {"FirstBlock", 300, 40, 0, false, 0},
    {"ZeroHeight", 300, 0, 140, false, 0},
    {"TextBoxes", 300, 40, 140, true, 0},
    // A block far below the page gets only the feeds that reach the page's bottom.
    {"BelowPageStopsAtBottom", 2000000000, 1, 100, false, 3383},
};

INSTANTIATE_TEST_SUITE_P(Layout, FeedTest, testing::ValuesIn(kFeedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TextBlocks, RecordsCarryFeedsFlagsAndWrittenColour) {
    std::vector<TextBlock> blocks(3);
    blocks[0] = {100, 100, 50, 40, 1, 0, 0xFFFFFF, "one", 0, {}, 0};
    blocks[1] = {100, 300, 50, 40, 0, 7, 0x123456, "two", 0, {}, 0};
    blocks[2] = {100, 320, 50, 40, 0, 0, 0, "three", 0, {}, 0};
    std::vector<LayoutEntry> entries(4);
    EntryCursor rest = writeTextBlocks(entries, blocks, plainRules(), 3483);
    EXPECT_EQ(rest.size(), 1u);
    ASSERT_EQ(entries[0].type, ENTRY_TEXT);
    const TextRecord &first = *entries[0].text;
    EXPECT_EQ(first.color, 0u);
    EXPECT_EQ(first.flags, kFlagBold);
    EXPECT_EQ(first.lineHeight, 40);
    EXPECT_EQ(first.text, "one");
    EXPECT_EQ(entries[1].text->flags, kFlagItalic);
    EXPECT_EQ(entries[1].text->color, 0x123456u);
    EXPECT_EQ(entries[1].text->text, "\n\n\ntwo");
    EXPECT_EQ(entries[2].text->text, "three");
    EXPECT_EQ(entries[3].type, ENTRY_EMPTY);

    std::vector<LayoutEntry> boxed(1);
    writeTextBlocks(boxed, blocks, textBoxes(), 3483);  // no room beyond the first slot
    EXPECT_EQ(boxed[0].text->flags, kFlagBold | kFlagTextBox);
}

// A block of three lines 14 pixels apart (a line of its own style each, at one x) tells that
// distance in a slot after its record, in thousandths of an output unit, where the file's form
// carries such slots; a block of one line has none, and without them the entries are as ever.
TEST(TextBlocks, BlocksOfSeveralLinesTellTheirLineDistance) {
    PageBuilder page;
    for (int k = 0; k < 3; ++k) page.word(u"line", 72, 100 + 14 * k);
    page.word(u"alone", 72, 300);
    CodePageConverter converter("UTF-8");
    LayoutSettings settings = textBoxes();
    settings.linePitchRecords = true;
    std::vector<LayoutEntry> entries(page.page().itemCount);
    buildTextBlocks(entries, page.page(), kScale100, settings, converter);
    ASSERT_EQ(entries[0].type, ENTRY_TEXT);
    EXPECT_EQ(entries[0].text->text, "line\nline\nline");
    ASSERT_EQ(entries[1].type, kEntryLinePitch);
    ASSERT_EQ(entries[1].extension->payload.size(), 4u);
    const std::vector<uint8_t> &p = entries[1].extension->payload;
    const int32_t pitch = p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24;
    EXPECT_EQ(pitch, std::lround(14 * kScale100 * 1000));
    EXPECT_EQ(entries[2].type, ENTRY_TEXT);
    EXPECT_EQ(entries[3].type, ENTRY_EMPTY);

    std::vector<LayoutEntry> plain(page.page().itemCount);
    buildTextBlocks(plain, page.page(), kScale100, textBoxes(), converter);
    EXPECT_EQ(plain[1].type, ENTRY_TEXT);
}

// Words set apart without drawn spaces (TeX's gaps) give a record whose width adds up the letters
// only; where the file's form carries them, a slot after the record (and after its line distance)
// tells each line's left and right edge, gaps included, and its glyphs' advances, in thousandths
// of an output unit. Blocks of
// one line that share a top in flowing text are one line from the first's left edge to the last's
// right edge.
TEST(TextBlocks, BlocksTellWhereEachLineStartsAndEnds) {
    const auto edges = [](const LayoutEntry &entry) {
        std::vector<int32_t> out;
        const std::vector<uint8_t> &p = entry.extension->payload;
        for (size_t k = 0; k + 3 < p.size(); k += 4)
            out.push_back(p[k] | p[k + 1] << 8 | p[k + 2] << 16 | p[k + 3] << 24);
        return out;
    };
    const auto at = [](double pixels) {
        return static_cast<int32_t>(std::lround(pixels * kScale100 * 1000));
    };
    CodePageConverter converter("UTF-8");
    PageBuilder page;
    page.word(u"wide", 72, 100).word(u"gaps", 72 + 24 + 9, 100);
    page.word(u"next", 72, 114).word(u"line", 72 + 24 + 3, 114);
    LayoutSettings settings = textBoxes();
    settings.linePitchRecords = true;
    settings.lineExtentRecords = true;
    std::vector<LayoutEntry> entries(page.page().itemCount);
    buildTextBlocks(entries, page.page(), kScale100, settings, converter);
    ASSERT_EQ(entries[0].type, ENTRY_TEXT);
    EXPECT_EQ(entries[0].text->text, "wide gaps\nnext line");
    EXPECT_EQ(entries[1].type, kEntryLinePitch);
    ASSERT_EQ(entries[2].type, kEntryLineExtents);
    EXPECT_EQ(edges(entries[2]),
              (std::vector<int32_t>{at(72), at(72 + 57), at(48), at(72), at(72 + 51), at(48)}));

    PageBuilder joined;
    joined.word(u"12", 72, 100).word(u"Title", 400, 100);
    std::vector<LayoutEntry> flowing(joined.page().itemCount);
    LayoutSettings noBoxes = effectiveSettings(plainRules());
    noBoxes.lineExtentRecords = true;
    buildTextBlocks(flowing, joined.page(), kScale100, noBoxes, converter);
    ASSERT_EQ(flowing[0].type, ENTRY_TEXT);
    EXPECT_EQ(flowing[0].text->text, "12  Title");
    ASSERT_EQ(flowing[1].type, kEntryLineExtents);
    EXPECT_EQ(edges(flowing[1]), (std::vector<int32_t>{at(72), at(430), at(12) + at(30)}));

    std::vector<LayoutEntry> plain(page.page().itemCount);
    buildTextBlocks(plain, page.page(), kScale100, textBoxes(), converter);
    EXPECT_EQ(plain[1].type, ENTRY_EMPTY);
}

// Each block tells its lines' widths where the file carries such slots: from the first glyph's
// left edge to the last one's right edge, and what the glyphs other than spaces take of it; a
// drawn space and a gap the PDF leaves undrawn both count as the line's and not as its glyphs'.
TEST(TextBlocks, BlocksTellTheirLineWidths) {
    PageBuilder page;
    page.word(u"ab cd", 72, 100);  // glyphs of 6 pixels, the space drawn
    page.word(u"ef", 72, 114);
    page.word(u"gh", 93, 114);  // 9 pixels after "ef", no space drawn
    page.word(u"alone", 72, 300);
    CodePageConverter converter("UTF-8");
    LayoutSettings settings = textBoxes();
    settings.linePitchRecords = true;
    settings.lineWidthRecords = true;
    std::vector<LayoutEntry> entries(page.page().itemCount);
    buildTextBlocks(entries, page.page(), kScale100, settings, converter);
    ASSERT_EQ(entries[0].type, ENTRY_TEXT);
    EXPECT_EQ(entries[0].text->text, "ab cd\nef gh");
    ASSERT_EQ(entries[1].type, kEntryLinePitch);
    ASSERT_EQ(entries[2].type, kEntryLineWidths);
    const std::optional<std::vector<LineWidth>> lines =
        decodeLineWidths(entries[2].extension->payload);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 2u);
    const auto milli = [](double pixels) { return std::lround(pixels * kScale100 * 1000); };
    EXPECT_NEAR((*lines)[0].extent, milli(30), 1);
    EXPECT_NEAR((*lines)[0].glyphs, milli(24), 1);
    EXPECT_NEAR((*lines)[1].extent, milli(33), 1);
    EXPECT_NEAR((*lines)[1].glyphs, milli(24), 1);
    ASSERT_EQ(entries[3].type, ENTRY_TEXT);
    ASSERT_EQ(entries[4].type, kEntryLineWidths);
    EXPECT_EQ(entries[4].extension->payload,
              encodeLineWidths(std::vector<LineWidth>{
                  {static_cast<int32_t>(milli(30)), static_cast<int32_t>(milli(30))}}));
    EXPECT_EQ(entries[5].type, ENTRY_EMPTY);
}

// With text boxes on, the blocks of a page set in two columns come column by column: the
// heading over the columns first, then the left column top to bottom, the right one, and the
// page's foot.
TEST(TextBlocks, TextBoxesComeColumnByColumn) {
    PageBuilder page;
    auto line = [&](const std::u16string &text, int32_t x, int32_t y) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = std::min(text.find(u' ', start), text.size());
            page.word(text.substr(start, end - start), x, y);
            x += static_cast<int32_t>(end - start + 1) * 6;
            start = end + 1;
        }
    };
    line(u"A heading over both columns", 150, 60);
    for (int k = 0; k < 6; ++k) {
        line(u"left words of running text in here", 50, 100 + 14 * k);
        line(u"right words of running text there", 320, 100 + 14 * k);
    }
    line(u"the foot of the page", 200, 400);
    CodePageConverter converter("UTF-8");
    LayoutSettings settings = textBoxes(false);
    settings.detectColumns = true;
    std::vector<std::string> order;
    for (const TextBlock &b : assembleTextBlocks(page.page(), kScale100, settings, converter))
        order.push_back(b.text.substr(0, b.text.find(' ')));
    const Texts expected = {"A",     "left",  "left",  "left",  "left",  "left",  "left",
                            "right", "right", "right", "right", "right", "right", "the"};
    EXPECT_EQ(order, expected);
}

// A running head of a page number at the left margin and a title at the right, with text boxes
// off, is one block whose width reaches from the number to the end of the title, so that the
// writer sets it out over that width instead of squeezing it into the number's.
TEST(TextBlocks, JoinedBlocksOfOneTopCoverBothWidths) {
    PageBuilder page;
    page.word(u"318", 72, 40).word(u"Title", 480, 40);
    CodePageConverter converter("UTF-8");
    auto blocks = assembleTextBlocks(page.page(), kScale100, plainRules(), converter);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text,
              "318  Title");  // the title keeps the space the gap before it gave
    // From the number's left edge (72 + 12 / 3) to the title's end (480 + 30 + 10 + 12 / 3).
    EXPECT_NEAR(blocks[0].width, (524 - 76) * kScale100, 2);
}

// ---- Style runs
// -------------------------------------------------------------------------------

// A line "Say bold red" whose middle word is bold in a font of its own and whose last word is
// red, followed, with text boxes off, by a second block on the same top.
PageBuilder mixedLine() {
    PageBuilder b;
    b.word(u"Say", 100, 200);
    Glyph bold;
    bold.bold = 1;
    Glyph red;
    red.color = 0x0000FF;
    b.word(u"bold", 124, 200, bold);
    b.word(u"red", 154, 200, red);
    // The capture's fonts: the first word's glyphs in Times, the bold word's in Courier.
    const int32_t times = notePageFont(b.get(), {"Times", false, false});
    const int32_t courier = notePageFont(b.get(), {"Courier", true, false});
    for (int32_t i = 0; i < b.page().itemCount; ++i) {
        const TextItem *t = b.page().items[i]->text;
        noteGlyphPlacement(b.get(), {t, double(t->x), double(t->advance), 12.4,
                                     i >= 3 && i < 7 ? courier : times});
    }
    return b;
}

TEST(TextBlocks, StyleChangesWithinALineAreRuns) {
    PageBuilder b = mixedLine();
    LayoutSettings settings = plainRules();
    settings.textRuns = true;
    CodePageConverter converter("UTF-8");
    const std::vector<TextBlock> blocks =
        assembleTextBlocks(b.page(), kScale100, settings, converter);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text, "Say bold red");
    const std::vector<StyleRun> &runs = blocks[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    // The space before a word belongs to the run before it.
    EXPECT_EQ(runs[0].start, 0u);
    EXPECT_EQ(runs[0].family, "Times");
    EXPECT_EQ(runs[0].style, 0u);
    // The em height unrounded, in hundredths of an output unit: 12.4 pixels at zoom 100.
    EXPECT_EQ(runs[0].size, std::lround(12.4 * kScale100 * kRunSizeScale));
    EXPECT_EQ(runs[1].start, 4u);
    EXPECT_EQ(runs[1].family, "Courier");
    EXPECT_EQ(runs[1].style, kRunBold);
    EXPECT_EQ(runs[2].start, 9u);
    EXPECT_EQ(runs[2].family, "Times");
    EXPECT_EQ(runs[2].color, 0x0000FFu);

    // Without the setting no runs are made, and layoutPage adds no slot: the plain form's
    // slots.
    EXPECT_TRUE(assembleTextBlocks(b.page(), kScale100, plainRules(), converter)[0].runs.empty());
    PageLayout plain;
    ASSERT_TRUE(layoutPage(plain, &b.page(), kScale100, plainRules(), converter));
    EXPECT_EQ(plain.entries.size(), static_cast<size_t>(b.page().itemCount));
    PageLayout rich;
    ASSERT_TRUE(layoutPage(rich, &b.page(), kScale100, settings, converter));
    ASSERT_EQ(rich.entries.size(), static_cast<size_t>(b.page().itemCount) + 1);
    const LayoutEntry &slot = rich.entries.back();
    EXPECT_EQ(slot.type, kTextRunsType);
    ASSERT_TRUE(slot.extension);
    const std::optional<BlockRuns> decoded = decodeTextRuns(slot.extension->payload);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text, 0u);
    EXPECT_EQ(decoded->runs.size(), 3u);
}

// The runs' families are measured for the characters each family and style sets, the word space
// among them; a family the machine has no measure of is left out, and so is a character its
// face lacks.
TEST(TextBlocks, RunsAreFollowedByTheWidthsOfTheirFamilies) {
    PageBuilder b = mixedLine();
    LayoutSettings settings = plainRules();
    settings.textRuns = true;
    std::vector<std::string> asked;
    settings.familyAdvances =
        [&](std::string_view family, bool bold, bool italic,
            std::u16string_view chars) -> std::optional<std::vector<uint16_t>> {
        asked.push_back(std::string(family) + (bold ? " bold" : "") + (italic ? " italic" : "") +
                        ": " + CodePageConverter("UTF-8").fromUtf16(chars));
        if (family != "Times") return std::nullopt;
        std::vector<uint16_t> advances;
        for (char16_t c : chars) advances.push_back(c == u'r' ? 0 : 400 + (c & 0xFF));
        return advances;
    };
    CodePageConverter converter("UTF-8");
    PageLayout page;
    ASSERT_TRUE(layoutPage(page, &b.page(), kScale100, settings, converter));
    // "Say " in Times, "bold " in bold Courier, "red" in Times (red).
    EXPECT_EQ(asked, (std::vector<std::string>{"Courier bold:  bdlo", "Times:  Sadery"}));
    ASSERT_EQ(page.entries.size(), static_cast<size_t>(b.page().itemCount) + 2);
    const LayoutEntry &slot = page.entries.back();
    EXPECT_EQ(slot.type, kFamilyWidthsType);
    ASSERT_TRUE(slot.extension);
    const std::optional<std::vector<FaceWidths>> faces =
        decodeFamilyWidths(slot.extension->payload);
    ASSERT_TRUE(faces);
    ASSERT_EQ(faces->size(), 1u);
    EXPECT_EQ(faces->front().family, "Times");
    EXPECT_EQ(faces->front().style, 0u);
    EXPECT_EQ(faces->front().advance(u' '), 400 + ' ');
    EXPECT_EQ(faces->front().advance(u'S'), 400 + 'S');
    EXPECT_EQ(faces->front().advance(u'r'), -1);
}

// Runs move with their text: behind the space when blocks of one top are joined, and behind the
// leading line feeds of a record.
TEST(TextBlocks, RunsFollowJoinsAndLeadingFeeds) {
    std::vector<StyleRun> one = {{0, 0, 0, 100, "A", 0, ""}, {2, 0, kRunBold, 100, "A", 0, ""}};
    std::vector<StyleRun> two = {{0, 0, kRunBold, 100, "A", 0, ""},
                                 {1, 0, kRunItalic, 100, "A", 0, ""}};
    BlockList list(true);
    list.add(TextBlock{10, 50, 40, 12, 0, 0, 0, "abcd", 0, one, 0});
    list.add(TextBlock{90, 50, 40, 12, 1, 0, 0, "ef", 0, two, 0});
    list.add(TextBlock{10, 300, 40, 12, 0, 0, 0, "gh", 0, one, 0});
    std::vector<TextBlock> blocks = list.take();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].text, "abcd ef");
    // The bold run goes on over the joined block's bold start; its italic starts at "f".
    ASSERT_EQ(blocks[0].runs.size(), 3u);
    EXPECT_EQ(blocks[0].runs[2].start, 6u);
    EXPECT_EQ(blocks[0].runs[2].style, kRunItalic);

    std::vector<LayoutEntry> entries(2);
    std::vector<BlockRuns> runs;
    writeTextBlocks(entries, blocks, plainRules(), 3483, nullptr, 1, &runs);
    ASSERT_EQ(runs.size(), 2u);
    const std::string &second = entries[1].text->text;
    const size_t feeds = second.find_first_not_of('\n');
    ASSERT_GT(feeds, 0u);
    EXPECT_EQ(runs[1].text, 1u);
    EXPECT_EQ(runs[1].runs[0].start, 0u);
    EXPECT_EQ(runs[1].runs[1].start, 2u + feeds);
}

// An outline entry's title makes the block that reads as it a heading of the entry's level,
// also after a section number, which LaTeX's bookmarks leave out of the title.
struct HeadingCase {
    const char *block;
    const char16_t *title;
    bool heading;
};
const HeadingCase kHeadingCases[] = {
    {"Introduction", u"Introduction", true},
    {"The  Method", u"The Method", true},  // spaces aside
    {"2 Methods", u"Methods", true},
    {"3.1.4 Results of the runs", u"Results of the runs", true},
    {"A.2 Proofs", u"Proofs", true},
    {"B Tables", u"Tables", true},
    {"4. Discussion", u"Discussion", true},
    {"Introduction to it", u"Introduction", false},
    {"12 apples and Methods", u"Methods", false},
    {"See Methods", u"Methods", false},
    {"2..1 Methods", u"Methods", false},
    {"1.2.3.4.5.6.7 Methods", u"Methods", false},  // a number that long is text
};

TEST(TextBlocks, HeadingsAreTheBlocksThatReadAsTheirTitles) {
    CodePageConverter converter("UTF-8");
    for (const HeadingCase &c : kHeadingCases) {
        std::vector<TextBlock> blocks(1);
        blocks[0].text = c.block;
        const PageHeading heading{2, c.title};
        markHeadings(blocks, std::span(&heading, 1), converter);
        EXPECT_EQ(blocks[0].heading, c.heading ? 2 : 0) << c.block;
    }
}

}  // namespace
}  // namespace docmint
