// Tables of a page: strokes joined into lines, grids of rules found as tables with their merged
// cells, borders and shading, and the text of each cell laid out into its table.
#include "layout/tables.h"

#include "config/codepage.h"
#include "interchange/table_record.h"
#include "interchange/text_runs.h"
#include "layout/layout_page.h"
#include "tests/layout/page_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace docmint {
namespace {

using test::PageBuilder;
using test::scaleForZoom;

// The comparison takes in direction: a line with its two ends swapped counts as different.
// Expected lines must therefore be listed from the smaller coordinate to the larger, the way the
// joined ones are expected to come out.
bool sameLine(const LineItem &a, const LineItem &b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 &&
           a.penWidth == b.penWidth && a.color == b.color && a.penStyle == b.penStyle;
}

// Both lists give a line as x1, y1, x2, y2, pen width, colour, pen style. `in` is in drawing
// order, and the order of `out` matters as well, since the two are compared place by place.
struct JoinCase {
    const char *name;
    std::vector<LineItem> in;
    std::vector<LineItem> out;
};

TEST(JoinCollinearLines, JoinsTouchingStrokesOfOnePenOnly) {
    // The cases fix the limits of joining. With pen style 0, ends one pixel apart join (20 and 21)
    // and ends two pixels apart do not (20 and 22). With pen style 1 a gap of one pixel already
    // keeps strokes apart, so that a dashed rule is not turned into something else. Slanted
    // strokes stay as they are even when they share an end point.
    const JoinCase cases[] = {
        {"touching",
         {{10, 50, 20, 50, 1, 0, 0}, {20, 50, 30, 50, 1, 0, 0}},
         {{10, 50, 30, 50, 1, 0, 0}}},
        {"overlapping, drawn backwards",
         {{30, 50, 15, 50, 1, 0, 0}, {10, 50, 20, 50, 1, 0, 0}},
         {{10, 50, 30, 50, 1, 0, 0}}},
        {"a pixel apart",
         {{10, 50, 20, 50, 1, 0, 0}, {21, 50, 30, 50, 1, 0, 0}},
         {{10, 50, 30, 50, 1, 0, 0}}},
        {"two pixels apart",
         {{10, 50, 20, 50, 1, 0, 0}, {22, 50, 30, 50, 1, 0, 0}},
         {{10, 50, 20, 50, 1, 0, 0}, {22, 50, 30, 50, 1, 0, 0}}},
        {"upright", {{5, 10, 5, 20, 2, 0, 0}, {5, 20, 5, 40, 2, 0, 0}}, {{5, 10, 5, 40, 2, 0, 0}}},
        {"other width",
         {{10, 50, 20, 50, 1, 0, 0}, {20, 50, 30, 50, 2, 0, 0}},
         {{10, 50, 20, 50, 1, 0, 0}, {20, 50, 30, 50, 2, 0, 0}}},
        {"other colour",
         {{10, 50, 20, 50, 1, 0, 0}, {20, 50, 30, 50, 1, 0xFF, 0}},
         {{10, 50, 20, 50, 1, 0, 0}, {20, 50, 30, 50, 1, 0xFF, 0}}},
        {"dashes a pixel apart",
         {{10, 50, 20, 50, 1, 0, 1}, {21, 50, 30, 50, 1, 0, 1}},
         {{10, 50, 20, 50, 1, 0, 1}, {21, 50, 30, 50, 1, 0, 1}}},
        {"slanted",
         {{0, 0, 10, 10, 1, 0, 0}, {10, 10, 20, 20, 1, 0, 0}},
         {{0, 0, 10, 10, 1, 0, 0}, {10, 10, 20, 20, 1, 0, 0}}},
        // The joined line takes the place of its first segment among the others.
        {"order kept",
         {{5, 5, 5, 9, 1, 0, 0},
          {40, 50, 60, 50, 1, 0, 0},
          {7, 7, 8, 8, 1, 0, 0},
          {20, 50, 40, 50, 1, 0, 0}},
         {{5, 5, 5, 9, 1, 0, 0}, {20, 50, 60, 50, 1, 0, 0}, {7, 7, 8, 8, 1, 0, 0}}},
    };
    for (const JoinCase &c : cases) {
        const std::vector<LineItem> joined = joinCollinearLines(c.in);
        // The sizes must agree before the loop below indexes `c.out` by a position in `joined`. A
        // mismatch ends the whole test, so the cases after it are not run.
        ASSERT_EQ(joined.size(), c.out.size()) << c.name;
        for (size_t k = 0; k < joined.size(); ++k)
            EXPECT_TRUE(sameLine(joined[k], c.out[k])) << c.name << " line " << k;
    }
}

// A grid of rules from the edges given, each rule drawn as strokes `stroke` pixels long, with
// the level rule between `gapRow` and the row below left out in the column `gapColumn` (-1: none)
// and the upright rule right of `mergeColumn` left out in row `mergeRow`.
struct Grid {
    // The edges must ascend, and n edges make n - 1 places. These defaults give three columns 100
    // pixels wide and three rows 30 pixels high.
    std::vector<int32_t> xs{100, 200, 300, 400};
    std::vector<int32_t> ys{100, 130, 160, 190};
    int stroke = 0;  // 0: one stroke a rule
    // The -1 defaults work as pairs: with both at -1 nothing is left out, because no loop index
    // equals -1. Setting one of a pair alone drops an outer side instead: `mergeRow` = 0 with
    // `mergeColumn` still -1 removes the left side of the first row.
    int mergeRow = -1, mergeColumn = -1;
    int gapRow = -1, gapColumn = -1;

    // Rules are drawn cell side by cell side, not from one end of the grid to the other, so even
    // with `stroke` 0 a long rule is several touching lines. The default grid is 4 x 3 level and 4
    // x 3 upright pieces, 24 lines in all.
    void drawOn(PageBuilder &page) const {
        auto strokes = [&](bool level, int32_t pos, int32_t from, int32_t to) {
            // With `stroke` 0 the step is the whole side, so the loop below runs once.
            const int32_t step = stroke > 0 ? stroke : to - from;
            for (int32_t a = from; a < to; a += step) {
                // The last stroke is cut at the end of the side: strokes of 30 over 100 to 200 run
                // 100-130, 130-160, 160-190 and 190-200.
                const int32_t b = std::min(a + step, to);
                if (level)
                    page.line(a, pos, b, pos, 1, 0x000000);
                else
                    page.line(pos, a, pos, b, 1, 0x000000);
            }
        };
        for (size_t r = 0; r < ys.size(); ++r) {
            for (size_t c = 0; c + 1 < xs.size(); ++c) {
                // Level rule r lies above row r, so the rule below `gapRow` has the index `gapRow`
                // + 1. The casts keep the comparison signed, as the members may be -1.
                if (static_cast<int>(r) == gapRow + 1 && static_cast<int>(c) == gapColumn) continue;
                strokes(true, ys[r], xs[c], xs[c + 1]);
            }
        }
        for (size_t c = 0; c < xs.size(); ++c) {
            for (size_t r = 0; r + 1 < ys.size(); ++r) {
                // Upright rule c lies left of column c, so the one right of `mergeColumn` has the
                // index `mergeColumn` + 1. It is left out over the height of `mergeRow` alone and
                // still drawn beside the other rows.
                if (static_cast<int>(c) == mergeColumn + 1 && static_cast<int>(r) == mergeRow)
                    continue;
                strokes(false, xs[c], ys[r], ys[r + 1]);
            }
        }
    }
};

// A word in each grid place (row r, column c) named "rRcC", 10 pixels in from its left edge.
void fillCells(PageBuilder &page, const Grid &grid) {
    // A place's name has one character per index, which holds for up to ten rows and ten columns;
    // the ten by ten grid below uses the full range. The word goes 20 pixels below the row's upper
    // edge, so rows need to be higher than that.
    for (size_t r = 0; r + 1 < grid.ys.size(); ++r)
        for (size_t c = 0; c + 1 < grid.xs.size(); ++c)
            page.word(u"r" + std::u16string(1, u'0' + r) + u"c" + std::u16string(1, u'0' + c),
                      grid.xs[c] + 10, grid.ys[r] + 20);
}

// Column detection is off so that the tests see table finding by itself. It can change the
// outcome: the last test of this file finds a table on its page with these settings and none once
// columns are looked for.
LayoutSettings tableRules(bool useTextBox = false) {
    LayoutSettings s;
    s.detectColumns = false;
    s.detectTables = true;
    s.useTextBox = useTextBox;
    return effectiveSettings(s);
}

// The check is an EXPECT because the function returns a value, which the ASSERT macros do not
// allow. After a failure the caller still gets the layout, in whatever state it was left.
PageLayout laidOut(const PageObject &page, LayoutSettings settings = tableRules()) {
    PageLayout layout;
    CodePageConverter converter("UTF-8");
    EXPECT_TRUE(layoutPage(layout, &page, scaleForZoom(100), settings, converter));
    return layout;
}

// The page's table records and the texts of the slots that follow each, cell by cell.
struct FoundTable {
    TableRecord record;
    // One text per paragraph, not per cell: a cell of two lines gives two texts and an empty cell
    // gives none. An index into `texts` matches an index into the record's cells only while each
    // cell up to it has one paragraph.
    std::vector<std::string> texts;
};

// Walks the entries once. A table record says through its paragraph count how many of the text
// entries after it are its own; `members` counts these down, and text met at zero belongs to the
// page. Entries of other types in between do not use up the count. Both pointers may be null when
// a caller has no use for the result.
std::vector<FoundTable> tablesOf(const PageLayout &layout, size_t *lines = nullptr,
                                 std::vector<std::string> *otherText = nullptr) {
    std::vector<FoundTable> found;
    size_t members = 0;
    // The count starts afresh on each call, so a test can pass the same variable twice.
    // `otherText`, in contrast, is appended to and not cleared.
    if (lines != nullptr) *lines = 0;
    for (const LayoutEntry &e : layout.entries) {
        if (e.type == kTableRecordType) {
            std::optional<TableRecord> record = decodeTableRecord(e.extension->payload);
            EXPECT_TRUE(record.has_value());
            // A record that cannot be decoded has already failed the check above; skipping it
            // avoids reading an empty optional.
            if (!record) continue;
            // The count has to be read here, before the next line moves the record away.
            members = record->paragraphCount();
            found.push_back({std::move(*record), {}});
        } else if (e.type == ENTRY_TEXT && members > 0) {
            // `members` is above zero only after a table was added, so `found` is not empty here.
            found.back().texts.push_back(e.text->text);
            --members;
        } else if (e.type == ENTRY_TEXT && otherText != nullptr) {
            otherText->push_back(e.text->text);
        } else if (e.type == ENTRY_LINE && lines != nullptr) {
            ++*lines;
        }
    }
    return found;
}

TEST(RuledTables, AGridOfRulesWithTextIsATableOfItsCells) {
    // The same grid must give the same table in both output modes, since text boxes change how the
    // page's glyphs are gathered into blocks.
    for (bool textBoxes : {false, true}) {
        SCOPED_TRACE(textBoxes ? "text boxes" : "flowing text");
        PageBuilder page;
        Grid grid;
        grid.drawOn(page);
        fillCells(page, grid);
        page.word(u"After", 100, 300);
        size_t lines = 0;
        std::vector<std::string> other;
        std::vector<FoundTable> tables =
            tablesOf(laidOut(page.page(), tableRules(textBoxes)), &lines, &other);
        ASSERT_EQ(tables.size(), 1u);
        const TableRecord &t = tables[0].record;
        EXPECT_EQ(t.columns(), 3);
        EXPECT_EQ(t.rows(), 3);
        EXPECT_EQ(t.cells.size(), 9u);
        // Every rule is a border; none is a line of its own.
        EXPECT_EQ(lines, 0u);
        // Cells are numbered row by row, so cell 4 of three columns is row 1, column 1: the middle
        // cell, whose sides are all inner rules of the grid.
        EXPECT_GT(t.cells[4].top.width, 0);
        EXPECT_GT(t.cells[4].right.width, 0);
        EXPECT_EQ(tables[0].texts, (std::vector<std::string>{"r0c0", "r0c1", "r0c2", "r1c0", "r1c1",
                                                             "r1c2", "r2c0", "r2c1", "r2c2"}));
        // The remaining text is "After", set at 300, well below the grid's lower edge at 190.
        EXPECT_EQ(other.size(), 1u);
        // The edges are the rules' places scaled to output units.
        const float s = scaleForZoom(100);
        // The cast cuts off the fraction, so the edges are expected truncated and not rounded to
        // the nearest unit.
        EXPECT_EQ(t.columnEdges.front(), static_cast<int32_t>(100 * s));
        EXPECT_EQ(t.rowEdges.back(), static_cast<int32_t>(190 * s));
    }
}

TEST(RuledTables, AMissingRuleMergesCells) {
    PageBuilder page;
    Grid grid;
    // This drops the upright rule at x = 200 between y = 100 and 130.
    grid.mergeRow = 0;  // no rule between r0c0 and r0c1
    grid.mergeColumn = 0;
    // This drops the level rule at y = 160 between x = 300 and 400.
    grid.gapRow = 1;  // no rule between r1c2 and r2c2
    grid.gapColumn = 2;
    grid.drawOn(page);
    page.word(u"wide", 110, 120).word(u"tall", 310, 150).word(u"x", 110, 150);
    std::vector<FoundTable> tables = tablesOf(laidOut(page.page()));
    ASSERT_EQ(tables.size(), 1u);
    const TableRecord &t = tables[0].record;
    // Nine places, less one for each of the two merges, leave seven cells.
    ASSERT_EQ(t.cells.size(), 7u);
    EXPECT_EQ(t.cells[0].columnSpan, 2);
    EXPECT_EQ(t.cells[0].paragraphs.size(), 1u);
    // The tall cell is looked up by its span because merging shifts the numbering: the first row
    // has two cells now, not three.
    const auto tall = std::find_if(t.cells.begin(), t.cells.end(),
                                   [](const TableCell &c) { return c.rowSpan == 2; });
    ASSERT_NE(tall, t.cells.end());
    EXPECT_EQ(tall->row, 1);
    EXPECT_EQ(tall->column, 2);
    // Texts follow the cells' order, not the drawing order: "tall" is drawn before "x", but its
    // cell stands further right in the same row. The four empty cells add nothing.
    EXPECT_EQ(tables[0].texts, (std::vector<std::string>{"wide", "x", "tall"}));
}

TEST(RuledTables, RulesOfManyStrokesAndOpenSidesStillMakeOneTable) {
    // 10,000 strokes: eleven level rules and eleven upright ones over a 500-pixel square.
    PageBuilder page;
    Grid grid;
    grid.xs.clear();
    grid.ys.clear();
    for (int k = 0; k <= 10; ++k) {
        grid.xs.push_back(50 + 50 * k);
        grid.ys.push_back(100 + 50 * k);
    }
    // One-pixel strokes turn each of the 22 rules, 500 pixels long, into 500 lines, 11,000 in all.
    // They must be brought back together for the grid to be seen as ten by ten cells.
    grid.stroke = 1;
    grid.drawOn(page);
    fillCells(page, grid);
    EXPECT_GE(page.page().itemCount, 10000);
    size_t lines = 0;
    std::vector<FoundTable> tables = tablesOf(laidOut(page.page()), &lines);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].record.cells.size(), 100u);
    EXPECT_EQ(lines, 0u);
    // With detection off the strokes stay as they were, one line each.
    LayoutSettings off = tableRules();
    // Switched off on the finished settings, with the page unchanged, so the difference in the
    // line count comes from table detection alone.
    off.detectTables = false;
    // The returned tables are not needed here; the call is made for its line count, which restarts
    // from zero.
    tablesOf(laidOut(page.page(), off), &lines);
    EXPECT_EQ(lines, 11u * 500 * 2);
}

TEST(RuledTables, ThinFilledRectanglesAreRulesAndWiderOnesShadeCells) {
    PageBuilder page;
    // The fill covers the second row from edge to edge and is drawn first, so that the thin
    // rectangles lie on top of it. At 30 pixels high it is shading, while the one-pixel rectangles
    // below stand for rules.
    page.rectangle(100, 150, 300, 180, 0x00E0E0E0);  // shades the second row
    for (int32_t y : {100, 150, 180}) page.rectangle(100, y, 300, y + 1, 0x00336699);
    for (int32_t x : {100, 200, 300}) page.rectangle(x, 100, x + 1, 180, 0x00336699);
    page.word(u"head", 110, 130)
        .word(u"more", 210, 130)
        .word(u"one", 110, 170)
        .word(u"two", 210, 170);
    std::vector<FoundTable> tables = tablesOf(laidOut(page.page()));
    ASSERT_EQ(tables.size(), 1u);
    const TableRecord &t = tables[0].record;
    ASSERT_EQ(t.cells.size(), 4u);
    // Two columns make cells 0 and 1 the unshaded first row and cell 2 the start of the second,
    // below the rule at y = 150. The shading comparison also fails if no shading was found, as an
    // empty optional equals no value.
    EXPECT_FALSE(t.cells[0].shading.has_value());
    EXPECT_EQ(t.cells[2].shading, 0x00E0E0E0u);
    EXPECT_EQ(t.cells[2].top.color, 0x00336699u);
}

TEST(RuledTables, FramesChartsAndUnderlinesAreNoTables) {
    struct Case {
        const char *name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*draw)(PageBuilder &);
    };
    const Case cases[] = {
        {"a frame around a paragraph",
         [](PageBuilder &p) {
             Grid g;
             // Two edges each way make a single cell, which is a frame and not a table, even with
             // two lines of text in it.
             g.xs = {100, 400};
             g.ys = {100, 200};
             g.drawOn(p);
             p.word(u"boxed", 110, 130).word(u"words", 110, 160);
         }},
        {"a grid without text",
         [](PageBuilder &p) {
             Grid().drawOn(p);
             p.word(u"caption", 100, 300);
         }},
        {"text running across the rules",
         [](PageBuilder &p) {
             Grid().drawOn(p);
             // At 6 pixels a glyph the 26 letters run from 150 to 306, across the rules at 200 and
             // 300, and the 23 letters of the second word run to 288, across the one at 200. Text
             // that ignores the rules shows that they do not part cells.
             p.word(u"abcdefghijklmnopqrstuvwxyz", 150, 120)
                 .word(u"abcdefghijklmnopqrstuvw", 150, 150);
         }},
    };
    for (const Case &c : cases) {
        PageBuilder page;
        c.draw(page);
        size_t lines = 0;
        EXPECT_TRUE(tablesOf(laidOut(page.page()), &lines).empty()) << c.name;
        // Strokes that form no table must stay on the page as lines; losing them would erase the
        // drawing.
        EXPECT_GT(lines, 0u) << c.name;
    }
}

TEST(RuledTables, NumbersAtACellsRightEdgeAreRightAligned) {
    PageBuilder page;
    Grid grid;
    grid.drawOn(page);
    // With glyphs 6 pixels wide, "12" ends at 392, 8 pixels from its cell's right edge and 80 from
    // the left one. "mid" covers 241 to 259 in a cell from 200 to 300, leaving 41 pixels on both
    // sides, hence centred.
    page.word(u"North", 110, 120).word(u"12", 380, 120).word(u"mid", 241, 150);
    std::vector<FoundTable> tables = tablesOf(laidOut(page.page()));
    ASSERT_EQ(tables.size(), 1u);
    const TableRecord &t = tables[0].record;
    EXPECT_EQ(t.cells[0].paragraphs, std::vector<TableAlign>{TableAlign::Left});
    EXPECT_EQ(t.cells[2].paragraphs, std::vector<TableAlign>{TableAlign::Right});
    EXPECT_EQ(t.cells[4].paragraphs, std::vector<TableAlign>{TableAlign::Centre});
}

// ---- Tables without rules
// ------------------------------------------------------------------------

// Lines of text from the top down, 14 pixels apart: each line's pieces at their x, words in
// them parted by single spaces; `face` for every glyph, capitals wider than the other glyphs as
// in a face of proportional widths.
void writeLines(PageBuilder &page,
                const std::vector<std::vector<std::pair<int32_t, std::u16string>>> &lines,
                const char *face = "Arial", int32_t top = 100, int32_t pitch = 14) {
    test::Glyph style;
    style.face = face;
    for (size_t k = 0; k < lines.size(); ++k) {
        for (const auto &[x, text] : lines[k]) {
            int32_t at = x;
            for (char16_t c : text) {
                // Widths depend on the character and not on `face`: "East" at 100 has its "a" at
                // 108 and ends at 126. Digits and punctuation count as narrow glyphs.
                style.advance = c >= u'A' && c <= u'Z' ? 8 : 6;
                // A space is not drawn and merely moves the next glyph on, so words are told apart
                // by their gap alone.
                if (c != u' ')
                    page.word(std::u16string(1, c), at, top + pitch * static_cast<int32_t>(k),
                              style);
                at += style.advance;
            }
        }
    }
}

TEST(StreamTables, RowsWhoseGapsLineUpAreATable) {
    PageBuilder page;
    writeLines(page, {{{100, u"Region"}, {200, u"Q1"}, {260, u"Q2"}},
                      {{100, u"North"}, {200, u"120"}, {260, u"135"}},
                      {{100, u"South"}, {200, u"98"}, {260, u"101"}},
                      {{100, u"East"}, {200, u"77"}, {260, u"80"}}});
    writeLines(page, {{{100, u"A paragraph of running text below the table."}}}, "Arial", 200);
    std::vector<std::string> other;
    std::vector<FoundTable> tables = tablesOf(laidOut(page.page()), nullptr, &other);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].record.columns(), 3);
    EXPECT_EQ(tables[0].record.rows(), 4);
    // With three texts a row, text 3 opens the second row and text 5 closes it.
    EXPECT_EQ(tables[0].texts.size(), 12u);
    EXPECT_EQ(tables[0].texts[3], "North");
    EXPECT_EQ(tables[0].texts[5], "135");
    // No rules are drawn on this page, so the cells must not be given borders.
    for (const TableCell &cell : tables[0].record.cells) EXPECT_EQ(cell.top.width, 0);
    EXPECT_EQ(other.size(), 1u);
}

TEST(StreamTables, RowsSetFarApartAtOneDistanceAreATable) {
    const std::vector<std::vector<std::pair<int32_t, std::u16string>>> rows{
        {{100, u"Name"}, {200, u"Col1"}, {260, u"Col2"}},
        {{100, u"Indigo"}, {200, u"148"}, {260, u"825"}},
        {{100, u"Sienna"}, {200, u"58"}, {260, u"796"}},
        {{100, u"Topaz"}, {200, u"118"}, {260, u"799"}}};
    {
        // Rows 40 pixels (3.3 em) apart, under a caption as far above whose pieces stand
        // elsewhere: the rows are a table, the caption is not one of them.
        PageBuilder page;
        // The caption is at 60, as far above the first row at 100 as the rows are from one
        // another. Distance cannot tell it from a row; its second piece at 150, where no column
        // starts, can.
        writeLines(page, {{{100, u"Table"}, {150, u"one"}}}, "Arial", 60);
        writeLines(page, rows, "Arial", 100, 40);
        std::vector<std::string> other;
        std::vector<FoundTable> tables = tablesOf(laidOut(page.page()), nullptr, &other);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].record.rows(), 4);
        EXPECT_EQ(tables[0].record.columns(), 3);
        EXPECT_EQ(tables[0].texts[3], "Indigo");
        EXPECT_EQ(other.size(), 1u);
    }
    {
        // Lines set far apart at distances that differ are no run of rows.
        PageBuilder page;
        // The lines stand at 100, 134 and 180, so the steps are 34 and 46 pixels, although their
        // pieces line up just as in the table above.
        writeLines(page, {rows[0]}, "Arial", 100);
        writeLines(page, {rows[1]}, "Arial", 134);
        writeLines(page, {rows[2]}, "Arial", 180);
        EXPECT_TRUE(tablesOf(laidOut(page.page())).empty());
    }
}

// A cell's text wrapped over several lines is one cell: the lines that hold only such text go
// with the row beside them, set at the cells' tops or their bottoms.
TEST(StreamTables, WrappedCellTextIsOneCell) {
    using Line = std::vector<std::pair<int32_t, std::u16string>>;
    const Line header{{100, u"Term"}, {200, u"Meaning"}, {400, u"Code"}};
    const Line rows[] = {{{100, u"Alpha"}, {200, u"the first of"}, {400, u"100"}},
                         {{100, u"Beta"}, {200, u"one more"}, {400, u"101"}},
                         {{100, u"Gamma"}, {200, u"the last"}, {400, u"102"}}};
    // There are two wrapped lines for three rows, which is why the loop below tests r < 2. The
    // last row stays a single line in both arrangements.
    const Line wrapped[] = {{{200, u"several words"}}, {{200, u"and more"}}};
    for (bool atTop : {true, false}) {
        SCOPED_TRACE(atTop ? "at the top" : "at the bottom");
        PageBuilder page;
        // Lines 14 pixels apart within a row, rows 6 pixels further apart.
        int32_t y = 100;
        writeLines(page, {header}, "Arial", y);
        for (size_t r = 0; r < 3; ++r) {
            // At the top, "Alpha" lands at 120 and its wrapped line at 134; at the bottom the two
            // swap places. "Beta" then starts its row at 154 and "Gamma" is at 188 either way.
            y += 20;
            if (r < 2 && !atTop) {
                writeLines(page, {wrapped[r]}, "Arial", y);
                y += 14;
            }
            writeLines(page, {rows[r]}, "Arial", y);
            if (r < 2 && atTop) {
                y += 14;
                writeLines(page, {wrapped[r]}, "Arial", y);
            }
        }
        // A paragraph below that starts right of the first column and runs across the others.
        writeLines(page, {{{150, u"A paragraph that runs on across the columns of the table"}}},
                   "Arial", y + 14);
        std::vector<std::string> other;
        std::vector<FoundTable> tables = tablesOf(laidOut(page.page()), nullptr, &other);
        ASSERT_EQ(tables.size(), 1u);
        const TableRecord &t = tables[0].record;
        // Six lines of text make four rows: the header and three entries, with the wrapped lines
        // taken into the entries they belong to.
        EXPECT_EQ(t.rows(), 4);
        EXPECT_EQ(t.columns(), 3);
        ASSERT_EQ(t.cells.size(), 12u);
        EXPECT_EQ(t.cells[4].paragraphs,
                  (std::vector<TableAlign>{TableAlign::Left, TableAlign::Left}));
        const std::vector<std::string> &texts = tables[0].texts;
        // The header takes texts 0 to 2. The next row has four texts, 3 to 6, because its middle
        // cell holds two paragraphs, listed from the upper line to the lower.
        const std::vector<std::string> alpha(texts.begin() + 3, texts.begin() + 7);
        const std::vector<std::string> expected =
            atTop ? std::vector<std::string>{"Alpha", "the first of", "several words", "100"}
                  : std::vector<std::string>{"Alpha", "several words", "the first of", "100"};
        EXPECT_EQ(alpha, expected) << testing::PrintToString(texts);
        EXPECT_EQ(other.size(), 1u);
    }
}

TEST(StreamTables, CellTextKeepsItsStyleRuns) {
    PageBuilder page;
    writeLines(page, {{{100, u"Region"}, {200, u"Q1"}, {260, u"Q2"}},
                      {{100, u"North"}, {200, u"120"}, {260, u"135"}},
                      {{100, u"South"}, {200, u"98"}, {260, u"101"}}});
    writeLines(page, {{{100, u"Below the table"}}}, "Arial", 200);
    LayoutSettings settings = tableRules();
    settings.textRuns = true;
    const PageLayout layout = laidOut(page.page(), settings);
    size_t texts = 0;
    std::vector<uint32_t> withRuns;
    for (const LayoutEntry &e : layout.entries) {
        if (e.type == ENTRY_TEXT) ++texts;
        if (e.type != kTextRunsType) continue;
        const std::optional<BlockRuns> runs = decodeTextRuns(e.extension->payload);
        ASSERT_TRUE(runs);
        // `text` tells which text slot the runs belong to, counted from zero over the page's text
        // entries.
        withRuns.push_back(runs->text);
    }
    // Every text slot has its runs, the table's nine cells first.
    ASSERT_EQ(texts, 10u);
    // Sorted because the order of the run slots is not under test, only that each of the ten texts
    // is named exactly once.
    std::sort(withRuns.begin(), withRuns.end());
    EXPECT_EQ(withRuns, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(StreamTables, LevelRulesAcrossATableAreItsBorders) {
    PageBuilder page;
    // The lines of text stand at 100, 114, 128 and 142, so these rules fall above the header,
    // between the header and the first row, and below the last row.
    page.line(95, 88, 300, 88, 1, 0).line(95, 106, 300, 106, 1, 0).line(95, 148, 300, 148, 1, 0);
    writeLines(page, {{{100, u"Item"}, {200, u"Count"}},
                      {{100, u"Bolts"}, {200, u"12"}},
                      {{100, u"Nuts"}, {200, u"3"}},
                      {{100, u"Pins"}, {200, u"40"}}});
    size_t lines = 0;
    std::vector<FoundTable> tables = tablesOf(laidOut(page.page()), &lines);
    ASSERT_EQ(tables.size(), 1u);
    const TableRecord &t = tables[0].record;
    EXPECT_EQ(lines, 0u);
    EXPECT_GT(t.cells[0].top.width, 0);
    EXPECT_GT(t.cells[0].bottom.width, 0);
    // Cell 2 is "Bolts", the start of the second row. No rule lies between it and "Nuts", so it
    // has no lower border, whereas the header's cell 0 has one on both sides.
    EXPECT_EQ(t.cells[2].bottom.width, 0);
    EXPECT_GT(t.cells.back().bottom.width, 0);
}

TEST(StreamTables, UprightRulesPartCellsCloserThanAGap) {
    // Cells 8 points apart, closer than the gap that parts a line, each pair parted by a rule.
    PageBuilder page;
    // "Row1" ends at 126 and "Mat1" starts at 134, with the first rule midway at 130; the second,
    // at 164, halves the next gap the same way. Both run from 85 to 150, past all four lines.
    page.line(130, 85, 130, 150, 1, 0).line(164, 85, 164, 150, 1, 0);
    writeLines(page, {{{100, u"Row1"}, {134, u"Mat1"}, {168, u"Val1"}},
                      {{100, u"Row2"}, {134, u"Mat2"}, {168, u"Val2"}},
                      {{100, u"Row3"}, {134, u"Mat3"}, {168, u"Val3"}},
                      {{100, u"Row4"}, {134, u"Mat4"}, {168, u"Val4"}}});
    std::vector<FoundTable> tables = tablesOf(laidOut(page.page()));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].record.columns(), 3);
    EXPECT_EQ(tables[0].record.rows(), 4);
    ASSERT_EQ(tables[0].texts.size(), 12u);
    EXPECT_EQ(tables[0].texts[1], "Mat1");
    EXPECT_EQ(tables[0].texts[5], "Val2");
}

TEST(StreamTables, TextThatOnlyLooksLikeATableStaysText) {
    struct Case {
        const char *name;
        std::vector<std::vector<std::pair<int32_t, std::u16string>>> lines;
        // Cases that do not name a face get this one; the aligned code alone sets its own.
        const char *face = "Arial";
    };
    // In these pages the gaps line up as in a table, yet something else speaks against it, such as
    // list numbers, leaders, page numbers or running text. The last case marks the lower limit:
    // two rows are not enough, while the style run test above has a table of three.
    const Case cases[] = {
        {"two columns of running text",
         {{{50, u"the quick brown fox jumps over"}, {300, u"a lazy dog that sleeps in the"}},
          {{50, u"fence while the farmer looks"}, {300, u"sun all day long and never wakes"}},
          {{50, u"on from his chair by the barn"}, {300, u"up for the fox or the farmer"}}}},
        {"a numbered list",
         {{{50, u"1."}, {80, u"Open the box"}},
          {{50, u"2."}, {80, u"Take out the parts"}},
          {{50, u"3."}, {80, u"Read the manual"}}}},
        {"footnotes",
         {{{50, u"1"}, {70, u"See the report"}},
          {{50, u"2"}, {70, u"Ibid"}},
          {{50, u"3"}, {70, u"Figures of 2020"}}}},
        {"a table of contents with leaders",
         {{{50, u"Introduction ........"}, {300, u"1"}},
          {{50, u"Methods ........"}, {300, u"4"}},
          {{50, u"Results ........"}, {300, u"9"}}}},
        {"a table of contents with page numbers",
         {{{50, u"Introduction"}, {300, u"1"}},
          {{50, u"Methods"}, {300, u"4"}},
          {{50, u"Results"}, {300, u"9"}}}},
        {"aligned code",
         {{{50, u"x = 1;"}, {200, u"// count"}},
          {{50, u"y = 22;"}, {200, u"// total"}},
          {{50, u"z = 3;"}, {200, u"// rest"}}},
         "Courier New"},
        {"two rows only", {{{50, u"North"}, {200, u"12"}}, {{50, u"South"}, {200, u"14"}}}},
    };
    for (const Case &c : cases) {
        PageBuilder page;
        writeLines(page, c.lines, c.face);
        EXPECT_TRUE(tablesOf(laidOut(page.page())).empty()) << c.name;
    }
}

// A reference card in two columns: each column's first rows are a term and its description, whose
// gaps line up across the rows as a table's do, then running text. The gutter between the columns
// runs past those rows, so they are lines of two columns of text, not a table of four columns;
// without looking for columns they are one.
TEST(StreamTables, RowsOfTwoTextColumnsSideBySideAreNoTable) {
    PageBuilder page;
    writeLines(
        page,
        {{{50, u"Side-over"},
          {160, u"Days went by"},
          {300, u"Over-along"},
          {430, u"Much later on"}},
         {{50, u"Layer-still"},
          {160, u"Himself under"},
          {300, u"Value-off"},
          {430, u"Against also"}},
         {{50, u"If-right"}, {160, u"Being almost"}, {300, u"While-rather"}, {430, u"World it is"}},
         {{50, u"War-life"},
          {160, u"Have back also"},
          {300, u"Kind-import"},
          {430, u"Where energy"}}});
    writeLines(page,
               {{{50, u"the quick brown fox jumps over"}, {300, u"a lazy dog that sleeps in"}},
                {{50, u"fence while the farmer looks"}, {300, u"sun all day long and never"}},
                {{50, u"on from his chair by the barn"}, {300, u"up for the fox or the farm"}},
                {{50, u"and the day goes on and on"}, {300, u"as the sun sets in the west"}}},
               "Arial", 250);
    LayoutSettings columns = tableRules();
    // Changed after `tableRules` has returned, so this page is laid out with both detections on.
    columns.detectColumns = true;
    EXPECT_TRUE(tablesOf(laidOut(page.page(), columns)).empty());
    // The counterpart that gives the check above its meaning: the four rows do pass for a table
    // when columns are not looked for, so it is the gutter that rules them out.
    ASSERT_EQ(tablesOf(laidOut(page.page())).size(), 1u);
}

}  // namespace
}  // namespace docmint
