// Underlines, strike-throughs, super- and subscripts found on hand-made pages.

#include "layout/glyph_marks.h"

#include "config/codepage.h"
#include "interchange/text_runs.h"
#include "layout/layout_page.h"
#include "layout/text_blocks.h"
#include "model/glyph_placement.h"
#include "tests/layout/page_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace docmint {
namespace {

using test::Glyph;
using test::PageBuilder;

const float kScale100 = test::scaleForZoom(100);

// "Say some words" on baseline 200 in 12-pixel glyphs 6 pixels apart: "some" from x 124 to 148.
PageBuilder sentence() {
    PageBuilder b;
    b.word(u"Say", 100, 200).word(u"some", 124, 200).word(u"words", 154, 200);
    return b;
}

std::vector<LineItem> linesOf(const PageObject &page) {
    std::vector<LineItem> lines;
    for (int32_t i = 0; i < page.itemCount; ++i)
        if (page.items[i]->kind == ITEM_LINE) lines.push_back(*page.items[i]->line);
    return lines;
}

// The style bits the rules give the glyphs of "some" (items 3 to 6), or 0 when they differ.
uint32_t styleOfSome(const TextRules &rules) {
    const uint32_t first = rules.glyphStyle[3];
    for (size_t i = 4; i <= 6; ++i)
        if (rules.glyphStyle[i] != first) return 0;
    return first;
}

struct RuleCase {
    const char *name;
    int32_t x1, y, x2, pen;
    bool eaten;
    uint32_t style;  // of the glyphs of "some"
};

TEST(GlyphMarks, RulesUnderAndThroughARunAreItsStyle) {
    const RuleCase cases[] = {
        {"underline a pixel below the baseline", 124, 201, 148, 1, true, kRunUnderline},
        {"underline on the baseline, a space past the word", 124, 200, 152, 1, true, kRunUnderline},
        {"underline below the descenders", 124, 204, 148, 1, true, kRunUnderline},
        {"strike-through at half the x-height", 124, 197, 148, 1, true, kRunStrike},
        {"rule a line below the text", 124, 210, 148, 1, false, 0},
        {"rule across the column under the line", 60, 202, 400, 1, false, 0},
        {"thick bar under the word", 124, 202, 148, 4, false, 0},
        {"rule in the gap between two words", 149, 201, 153, 1, false, 0},
        {"upright rule", 130, 0, 130, 1, false, 0},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.name);
        PageBuilder b = sentence();
        const bool upright = c.x2 == c.x1;
        b.line(c.x1, upright ? 190 : c.y, c.x2, upright ? 202 : c.y, c.pen);
        const std::vector<LineItem> lines = linesOf(b.page());
        const TextRules rules = findTextRules(b.page(), GlyphLookup(b.page()), lines);
        EXPECT_EQ(rules.eaten[0], c.eaten);
        EXPECT_EQ(styleOfSome(rules), c.style);
        // "Say" and "words" stay as they are.
        EXPECT_EQ(rules.glyphStyle[0], 0u);
        EXPECT_EQ(rules.glyphStyle[7], 0u);
    }
}

// A table's border or a figure's line that `skip` marks is never a text rule; the outline the
// capture draws around a filled rule goes with the rule.
TEST(GlyphMarks, SkippedLinesStayAndOutlinesGoWithTheirRule) {
    PageBuilder b = sentence();
    b.line(124, 201, 148, 201)
        .line(124, 202, 148, 202)
        .line(124, 201, 124, 202)
        .line(148, 201, 148, 202);
    const std::vector<LineItem> lines = linesOf(b.page());
    const TextRules rules = findTextRules(b.page(), GlyphLookup(b.page()), lines);
    EXPECT_EQ(rules.eaten, std::vector<bool>(4, true));
    EXPECT_EQ(styleOfSome(rules), kRunUnderline);

    const TextRules borders =
        findTextRules(b.page(), GlyphLookup(b.page()), lines, std::vector<bool>(4, true));
    EXPECT_EQ(borders.eaten, std::vector<bool>(4, false));
    EXPECT_EQ(styleOfSome(borders), 0u);
}

// Through the whole layout: the underline is the run's and gives no line record; the plain form
// keeps the line.
TEST(GlyphMarks, AnUnderlineIsARunNotALine) {
    PageBuilder b = sentence();
    b.line(124, 201, 148, 201);
    CodePageConverter converter("UTF-8");
    for (const bool tables : {false, true}) {
        SCOPED_TRACE(tables ? "tables" : "no tables");
        LayoutSettings settings;
        settings.detectColumns = false;
        settings.detectTables = tables;
        settings.textRuns = true;
        PageLayout rich;
        ASSERT_TRUE(layoutPage(rich, &b.page(), kScale100, settings, converter));
        EXPECT_FALSE(std::any_of(rich.entries.begin(), rich.entries.end(),
                                 [](const LayoutEntry &e) { return e.type == ENTRY_LINE; }));
        const LayoutEntry &slot = rich.entries.back();
        ASSERT_EQ(slot.type, kTextRunsType);
        const std::optional<BlockRuns> runs = decodeTextRuns(slot.extension->payload);
        ASSERT_TRUE(runs);
        ASSERT_EQ(runs->runs.size(), 3u);
        EXPECT_EQ(runs->runs[1].start, 4u);
        EXPECT_EQ(runs->runs[1].style, kRunUnderline);
        EXPECT_EQ(runs->runs[2].style, 0u);

        settings.textRuns = false;
        PageLayout plain;
        ASSERT_TRUE(layoutPage(plain, &b.page(), kScale100, settings, converter));
        EXPECT_TRUE(std::any_of(plain.entries.begin(), plain.entries.end(),
                                [](const LayoutEntry &e) { return e.type == ENTRY_LINE; }));
    }
}

// "x2 and H2O" on baseline 200: the first "2" raised by 4 pixels, the second lowered by 3, both
// at 7 pixels against the line's 12.
PageBuilder formulas() {
    PageBuilder b;
    Glyph small;
    small.fontHeight = 7;
    small.advance = 4;
    b.word(u"x", 100, 200).word(u"2", 106, 196, small).word(u"and", 114, 200);
    b.word(u"H", 138, 200).word(u"2", 144, 203, small).word(u"O", 148, 200);
    return b;
}

TEST(GlyphMarks, RaisedAndLoweredSmallerGlyphsAreScripts) {
    PageBuilder b = formulas();
    const std::vector<ScriptShift> shifts = findScripts(b.page(), GlyphLookup(b.page()));
    EXPECT_EQ(shifts[1].style, kRunSuperscript);
    EXPECT_EQ(shifts[1].base, 0);
    EXPECT_EQ(shifts[6].style, kRunSubscript);
    EXPECT_EQ(shifts[6].base, 5);
    for (const size_t normal : {0, 2, 3, 4, 5, 7}) EXPECT_EQ(shifts[normal].style, 0u) << normal;

    // A smaller word on the line's baseline, and a larger glyph raised, are neither.
    PageBuilder same;
    Glyph small;
    small.fontHeight = 8;
    Glyph big;
    big.fontHeight = 20;
    same.word(u"ab", 100, 200).word(u"cd", 112, 200, small).word(u"E", 126, 190, big);
    for (const ScriptShift &s : findScripts(same.page(), GlyphLookup(same.page())))
        EXPECT_EQ(s.style, 0u);

    // Word processors lower a subscript by a fraction of a pixel: the capture's unrounded
    // baselines tell it, where whole pixels cannot.
    PageBuilder slight;
    slight.word(u"H", 100, 200).word(u"2", 106, 200, small).word(u"O", 110, 200);
    const double baselines[] = {200.3, 200.7, 200.3};
    for (int32_t i = 0; i < 3; ++i) {
        const TextItem *t = slight.page().items[i]->text;
        noteGlyphPlacement(slight.get(), {t, double(t->x), double(t->advance),
                                          double(t->fontHeight), -1, baselines[i]});
    }
    EXPECT_EQ(findScripts(slight.page(), GlyphLookup(slight.page()))[1].style, kRunSubscript);
}

// A superscript neither parts a block's lines nor moves its baseline: a footnote mark at the end of
// a line, and one that starts a block.
TEST(GlyphMarks, ScriptsKeepTheirLine) {
    PageBuilder b;
    Glyph mark;
    mark.fontHeight = 7;
    mark.advance = 4;
    b.word(u"end.", 100, 200).text({u"1", 124, 196, 4, 7});
    b.word(u"next", 100, 214);
    LayoutSettings settings;
    settings.detectColumns = false;
    settings.detectTables = false;
    settings.useTextBox = true;
    settings.mergeRows = true;
    settings = effectiveSettings(settings);
    CodePageConverter converter("UTF-8");
    settings.textRuns = true;
    std::vector<TextBlock> blocks = assembleTextBlocks(b.page(), kScale100, settings, converter);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text, "end.1\nnext");
    ASSERT_EQ(blocks[0].runs.size(), 3u);
    EXPECT_EQ(blocks[0].runs[1].style, kRunSuperscript);
    const TextBlock joined = blocks[0];

    PageBuilder lead;
    lead.text({u"1", 100, 196, 4, 7}).word(u"note", 104, 200);
    blocks = assembleTextBlocks(lead.page(), kScale100, settings, converter);
    ASSERT_EQ(blocks.size(), 1u);
    PageBuilder plain;
    plain.word(u"note", 104, 200);
    const std::vector<TextBlock> unmarked =
        assembleTextBlocks(plain.page(), kScale100, settings, converter);
    EXPECT_EQ(blocks[0].y, unmarked[0].y);
    EXPECT_EQ(blocks[0].height, unmarked[0].height);

    // Without runs the rules of the plain form hold: the mark parts the lines.
    settings.textRuns = false;
    EXPECT_EQ(assembleTextBlocks(b.page(), kScale100, settings, converter).size(), 2u);
}

}  // namespace
}  // namespace docmint
