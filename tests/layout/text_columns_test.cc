// Text columns: pages set in two or three columns give blocks that each lie within one column, and
// lines of different columns that share a top edge are not joined; table rows, lists of labels and
// single-column pages keep their joins, and with column detection off every page keeps the joins
// of the plain rules. Pages are hand-made: one glyph per letter, 6 pixels wide, 12 high, and no
// glyphs for spaces (the gaps between words give them).
#include "layout/text_blocks.h"
#include "config/output_units.h"
#include "layout/text_columns.h"

#include "config/codepage.h"
#include "tests/layout/page_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace docmint {
namespace {

using test::PageBuilder;
using Texts = std::vector<std::string>;

constexpr int32_t kAdvance = 6;  // every glyph's advance; a space is as wide
constexpr int32_t kLinePitch = 14;

const char *const kSample[] = {
    "columns", "of",     "running", "text",   "wrap",  "where",     "the",    "next",
    "word",    "would",  "not",     "fit",    "so",    "most",      "lines",  "reach",
    "the",     "right",  "edge",    "of",     "their", "column",    "and",    "only",
    "the",     "last",   "line",    "of",     "a",     "paragraph", "stops",  "short",
    "readers", "follow", "one",     "column", "down",  "before",    "moving", "across",
    "to",      "the",    "next",    "which",  "the",   "layout",    "must",   "keep"};

// Running text set into a column from x to x + width, one line every kLinePitch pixels from the
// baseline on: the sample's words from `firstWord` on, wrapped where the next word does not fit.
// Returns the lines as the layout joins them. `draw` is called once per line with the line's words
// and their x, so that a test can choose the order in which lines are drawn.
struct SetLine {
    std::vector<std::pair<std::string, int32_t>> words;  // word and its x
    int32_t baseline;
    std::string text;
};

std::vector<SetLine> setColumn(int32_t x, int32_t width, int32_t baseline, int lines,
                               size_t firstWord) {
    std::vector<SetLine> out;
    size_t w = firstWord;
    for (int k = 0; k < lines; ++k) {
        SetLine line{{}, baseline + k * kLinePitch, {}};
        int32_t pen = x;
        for (;;) {
            const std::string word = kSample[w % std::size(kSample)];
            const int32_t wide = static_cast<int32_t>(word.size()) * kAdvance;
            if (!line.words.empty() && pen + wide > x + width) break;
            line.words.push_back({word, pen});
            line.text += (line.text.empty() ? "" : " ") + word;
            pen += wide + kAdvance;
            ++w;
        }
        out.push_back(line);
    }
    return out;
}

void draw(PageBuilder &page, const SetLine &line) {
    for (const auto &[word, x] : line.words)
        page.word(std::u16string(word.begin(), word.end()), x, line.baseline);
}

LayoutSettings withColumns(bool on, bool useTextBox = false) {
    LayoutSettings s;
    s.detectColumns = on;
    s.useTextBox = useTextBox;
    return effectiveSettings(s);
}

Texts blockTexts(const PageObject &page, const LayoutSettings &settings) {
    CodePageConverter converter("UTF-8");
    Texts texts;
    for (const TextBlock &b : assembleTextBlocks(
             page, static_cast<float>(kDefaultZoom / kZoomDivisor), settings, converter))
        texts.push_back(b.text);
    return texts;
}

void drawCell(PageBuilder &page, const std::string &cell, int32_t x, int32_t baseline);

// ---- Pages in columns
// ----------------------------------------------------------------------------

// Column lefts and width of the pages below: 240-pixel columns with 20-pixel gutters.
constexpr int32_t kColumnWidth = 240;
constexpr int32_t kGutter = 20;
int32_t columnX(int k) { return 50 + k * (kColumnWidth + kGutter); }

struct ColumnPage {
    std::vector<std::vector<SetLine>> columns;
    std::vector<SetLine> heading;  // spans all columns, above them; may be empty
};

// `stagger` moves each column's lines this many pixels further down than the column before, so
// that lines of different columns never share a baseline.
ColumnPage columnPage(int columns, int lines, bool withHeading, int32_t stagger = 0) {
    ColumnPage page;
    const int32_t top = withHeading ? 80 : 60;
    if (withHeading)
        page.heading =
            setColumn(columnX(0), columns * kColumnWidth + (columns - 1) * kGutter, 50, 1, 30);
    for (int k = 0; k < columns; ++k)
        page.columns.push_back(
            setColumn(columnX(k), kColumnWidth, top + k * stagger, lines, 7 * k));
    return page;
}

// The blocks a page in columns gives: per line top to bottom, the lines of the columns left to
// right, each its own block with columns on; joined behind a space with columns off. Staggered
// columns give every line its own block, top to bottom.
Texts expectedBlocks(const ColumnPage &page, bool columnsOn) {
    Texts texts;
    for (const SetLine &line : page.heading) texts.push_back(line.text);
    if (page.columns.size() > 1 &&
        page.columns[0].front().baseline != page.columns[1].front().baseline) {
        std::vector<std::pair<int32_t, std::string>> lines;  // baseline and text
        for (size_t c = 0; c < page.columns.size(); ++c)
            for (const SetLine &line : page.columns[c]) {
                // Without columns, the first line of a later column keeps the leading space of
                // a glyph standing right of the last one taken before it.
                const bool leading = !columnsOn && c > 0 && &line == &page.columns[c].front();
                lines.push_back({line.baseline, (leading ? " " : "") + line.text});
            }
        std::stable_sort(lines.begin(), lines.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &line : lines) texts.push_back(line.second);
        return texts;
    }
    for (size_t k = 0; k < page.columns.front().size(); ++k) {
        std::string joined;
        for (size_t c = 0; c < page.columns.size(); ++c) {
            const std::string &text = page.columns[c][k].text;
            if (columnsOn) {
                texts.push_back(text);
                continue;
            }
            if (c > 0) joined += ' ';
            // The first line of a later column stands right of the last glyph taken before it
            // (the end of the column before), so the plain rules give it a leading space.
            if (c > 0 && k == 0) joined += ' ';
            joined += text;
        }
        if (!columnsOn) texts.push_back(joined);
    }
    return texts;
}

enum class Order { ColumnByColumn, LineByLine };

struct ColumnCase {
    const char *name;
    int columns;
    bool heading;
    Order order;
    int32_t stagger = 0;
};

class ColumnPageTest : public testing::TestWithParam<ColumnCase> {
protected:
    void SetUp() override {
        const ColumnCase &c = GetParam();
        layout_ = columnPage(c.columns, 10, c.heading, c.stagger);
        for (const SetLine &line : layout_.heading) draw(page_, line);
        if (c.order == Order::ColumnByColumn) {
            for (const auto &column : layout_.columns)
                for (const SetLine &line : column) draw(page_, line);
        } else {
            for (size_t k = 0; k < layout_.columns.front().size(); ++k)
                for (const auto &column : layout_.columns) draw(page_, column[k]);
        }
    }
    ColumnPage layout_;
    PageBuilder page_;
};

TEST_P(ColumnPageTest, EachBlockInOneColumn) {
    EXPECT_EQ(blockTexts(page_.page(), withColumns(true)), expectedBlocks(layout_, true));
}

TEST_P(ColumnPageTest, DetectionOffJoinsLinesOfOneTop) {
    if (GetParam().order == Order::LineByLine) {
        // Drawn line by line, each line across all columns is one run of glyphs: one block.
        Texts joined;
        for (size_t k = 0; k < layout_.columns.front().size(); ++k) {
            std::string line;
            for (const auto &column : layout_.columns)
                line += (line.empty() ? "" : " ") + column[k].text;
            joined.push_back(line);
        }
        Texts expected;
        for (const SetLine &line : layout_.heading) expected.push_back(line.text);
        expected.insert(expected.end(), joined.begin(), joined.end());
        EXPECT_EQ(blockTexts(page_.page(), withColumns(false)), expected);
        return;
    }
    EXPECT_EQ(blockTexts(page_.page(), withColumns(false)), expectedBlocks(layout_, false));
}

// Text boxes on: every block still lies within one column.
TEST_P(ColumnPageTest, TextBoxesStayWithinOneColumn) {
    Texts lines;
    for (const auto &column : layout_.columns)
        for (const SetLine &line : column) lines.push_back(line.text);
    for (const std::string &block : blockTexts(page_.page(), withColumns(true, true))) {
        // A block is one line or several lines of one column, one after the other.
        size_t from = 0;
        std::vector<std::string> parts;
        for (size_t at; (at = block.find('\n', from)) != std::string::npos; from = at + 1)
            parts.push_back(block.substr(from, at - from));
        parts.push_back(block.substr(from));
        if (parts.size() == 1 && !layout_.heading.empty() && block == layout_.heading[0].text)
            continue;
        for (const std::string &part : parts)
            EXPECT_NE(std::find(lines.begin(), lines.end(), part), lines.end()) << block;
    }
}

const ColumnCase kColumnCases[] = {
    {"TwoColumns", 2, false, Order::ColumnByColumn},
    {"ThreeColumns", 3, false, Order::ColumnByColumn},
    {"TwoColumnsBelowAHeading", 2, true, Order::ColumnByColumn},
    {"TwoColumnsDrawnLineByLine", 2, false, Order::LineByLine},
    {"ThreeColumnsDrawnLineByLine", 3, true, Order::LineByLine},
    {"ThreeColumnsOnTheirOwnBaselines", 3, false, Order::ColumnByColumn, 5},
};

INSTANTIATE_TEST_SUITE_P(Layout, ColumnPageTest, testing::ValuesIn(kColumnCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TextColumns, GutterLiesBetweenTheColumnsAlongTheirLines) {
    PageBuilder page;
    ColumnPage layout = columnPage(2, 10, true);
    for (const SetLine &line : layout.heading) draw(page, line);
    for (const auto &column : layout.columns)
        for (const SetLine &line : column) draw(page, line);
    const GlyphLookup lookup(page.page());
    const TextColumns columns = TextColumns::find(page.page(), lookup);
    ASSERT_EQ(columns.gutters().size(), 1u);
    const Gutter &g = columns.gutters().front();
    EXPECT_LE(g.left, columnX(1) - kGutter + 1);  // the longest left line may end short of it
    EXPECT_GE(g.left, columnX(1) - kGutter - 4 * kAdvance);
    EXPECT_EQ(g.right, columnX(1));
    EXPECT_EQ(g.topBaseline, 80);  // the heading above crosses it
    EXPECT_EQ(g.bottomBaseline, 80 + 9 * kLinePitch);
    EXPECT_EQ(columns.columnOf(columnX(1), 100), 1);
    EXPECT_EQ(columns.columnOf(columnX(1), 50), 0);  // the heading's line
}

// A reference card: three columns of lines that each hold a term at the column's left edge and its
// description set flush right, so that the gap between the two has ragged edges on both sides.
TEST(TextColumns, TermsAndFlushRightDescriptionsMakeColumns) {
    PageBuilder page;
    for (int k = 0; k < 3; ++k) {
        for (int r = 0; r < 12; ++r) {
            const int32_t baseline = 60 + r * kLinePitch;
            const std::string term = std::string(kSample[(r + k) % 7]) + "-" + kSample[r % 5 + 9];
            drawCell(page, term, columnX(k), baseline);
            std::string what;
            for (int w = 0; w < 2 + (r + k) % 3; ++w)
                what += (w > 0 ? " " : "") + std::string(kSample[(r * 3 + w + k) % 40 + 2]);
            const auto wide = static_cast<int32_t>(what.size()) * kAdvance;
            drawCell(page, what, columnX(k) + kColumnWidth - wide, baseline);
        }
    }
    const GlyphLookup lookup(page.page());
    const TextColumns columns = TextColumns::find(page.page(), lookup);
    ASSERT_EQ(columns.gutters().size(), 2u);
    for (int k = 1; k < 3; ++k) {
        const Gutter &g = columns.gutters()[static_cast<size_t>(k - 1)];
        EXPECT_EQ(g.right, columnX(k));
        EXPECT_EQ(g.left, columnX(k) - kGutter);
        EXPECT_EQ(g.topBaseline, 60);
        EXPECT_EQ(g.bottomBaseline, 60 + 11 * kLinePitch);
    }
}

// ---- Pages that are not in columns keep their joins ---------------------------------------------

// Rows of cells drawn column by column, as office suites draw tables, each cell its own block; the
// blocks of a row share a top and are joined.
struct Row {
    std::vector<std::string> cells;
};

// A cell's words, one space apart, from x on.
void drawCell(PageBuilder &page, const std::string &cell, int32_t x, int32_t baseline) {
    size_t from = 0;
    for (size_t at; from <= cell.size(); from = at + 1) {
        at = cell.find(' ', from);
        if (at == std::string::npos) at = cell.size();
        const std::string word = cell.substr(from, at - from);
        page.word(std::u16string(word.begin(), word.end()), x, baseline);
        x += static_cast<int32_t>(word.size() + 1) * kAdvance;
    }
}

constexpr int32_t kFirstRow = 60;  // baseline of the first row

void drawTable(PageBuilder &page, const std::vector<Row> &rows, const std::vector<int32_t> &cellX,
               int32_t pitch) {
    for (size_t c = 0; c < cellX.size(); ++c)
        for (size_t r = 0; r < rows.size(); ++r)
            drawCell(page, rows[r].cells[c], cellX[c], kFirstRow + static_cast<int32_t>(r) * pitch);
}

// The rows joined behind spaces. Cells are drawn column by column, so the first cell of each later
// column stands right of the last glyph taken before it (in the bottom row) and gets a leading
// space of its own.
Texts joinedRows(const std::vector<Row> &rows) {
    Texts texts;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string text;
        for (size_t c = 0; c < rows[r].cells.size(); ++c) {
            if (c > 0) text += r == 0 ? "  " : " ";
            text += rows[r].cells[c];
        }
        texts.push_back(text);
    }
    return texts;
}

struct PlainCase {
    const char *name;
    std::function<Texts(PageBuilder &)> build;  // draws the page, returns the expected blocks
};

void PrintTo(const PlainCase &c, std::ostream *os) { *os << c.name; }
void PrintTo(const ColumnCase &c, std::ostream *os) { *os << c.name; }

class PlainPageTest : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainPageTest, KeepsTheJoinsOfThePlainRules) {
    PageBuilder page;
    const Texts expected = GetParam().build(page);
    EXPECT_EQ(blockTexts(page.page(), withColumns(true)), expected);
    EXPECT_EQ(blockTexts(page.page(), withColumns(false)), expected);
}

std::vector<Row> figureTable() {
    std::vector<Row> rows;
    for (int r = 0; r < 10; ++r)
        rows.push_back({{"item " + std::to_string(r), kSample[r], std::to_string(10 + r * 7) + ".5",
                         kSample[r + 9]}});
    return rows;
}

// One line of running text of about `width` pixels, from the sample's word `first` on.
std::string runningLine(int32_t width, size_t first) {
    return setColumn(0, width, 0, 1, first).front().text;
}

// Ten rows: `left(r)` beside a line of running text.
std::vector<Row> besideText(const std::function<std::string(int)> &left) {
    std::vector<Row> rows;
    for (int r = 0; r < 10; ++r) rows.push_back({{left(r), runningLine(230, r * 5)}});
    return rows;
}

// Each case but the last two fails exactly one test of a text column; the comment names it.
const PlainCase kPlainCases[] = {
    {"TableOfFigures",
     [](PageBuilder &p) {
         const std::vector<Row> rows = figureTable();
         drawTable(p, rows, {50, 170, 290, 410}, 20);
         return joinedRows(rows);
     }},
    {"TwoWordLabelsBesideText",  // too few words a line
     [](PageBuilder &p) {
         const char *first[] = {"maximum", "minimum", "nominal", "typical", "rated"};
         const char *second[] = {"temperature", "frequency", "resistance", "capacitance"};
         const auto rows =
             besideText([&](int r) { return std::string(first[r % 5]) + " " + second[r % 4]; });
         drawTable(p, rows, {50, 182}, 16);
         return joinedRows(rows);
     }},
    {"PhrasesFarFromText",  // the strip between them is wider than half the phrases
     [](PageBuilder &p) {
         const auto rows = besideText([](int r) { return runningLine(130, r * 3); });
         drawTable(p, rows, {50, 400}, 16);
         return joinedRows(rows);
     }},
    {"NarrowFiguresBesideText",  // too narrow for running text
     [](PageBuilder &p) {
         const auto rows = besideText([](int r) {
             const std::string n = std::to_string(10 + r);
             return n + " " + n + " " + n + " " + n;
         });
         drawTable(p, rows, {50, 136}, 16);
         return joinedRows(rows);
     }},
    {"ShortItemsBesideText",  // most lines do not fill the width of the longest
     [](PageBuilder &p) {
         const auto rows = besideText(
             [](int r) { return r % 3 == 0 ? runningLine(150, r) : std::string("as it is so"); });
         drawTable(p, rows, {50, 220}, 16);
         return joinedRows(rows);
     }},
    {"CentredLinesBesideText",  // no common left edge
     [](PageBuilder &p) {
         const auto rows = besideText([](int r) { return runningLine(150 + 9 * r, r * 2); });
         for (size_t r = 0; r < rows.size(); ++r) {
             const auto wide = static_cast<int32_t>(rows[r].cells[0].size()) * kAdvance;
             drawCell(p, rows[r].cells[0], 50 + (240 - wide) / 2,
                      kFirstRow + static_cast<int32_t>(r) * 16);
         }
         for (size_t r = 0; r < rows.size(); ++r)
             drawCell(p, rows[r].cells[1], 310, kFirstRow + static_cast<int32_t>(r) * 16);
         return joinedRows(rows);
     }},
    {"TableOfRunningTextWithRules",  // rules cross the strip between the rows
     [](PageBuilder &p) {
         std::vector<Row> rows;
         for (int r = 0; r < 10; ++r)
             rows.push_back({{runningLine(240, r * 6), runningLine(240, r * 6 + 3)}});
         drawTable(p, rows, {50, 310}, 20);
         for (int r = 0; r <= 10; ++r) p.line(45, 46 + r * 20, 555, 46 + r * 20);
         return joinedRows(rows);
     }},
    {"TwoLinesOfTwoColumns",  // too few lines
     [](PageBuilder &p) {
         ColumnPage page = columnPage(2, 2, false);
         for (const auto &column : page.columns)
             for (const SetLine &line : column) draw(p, line);
         return expectedBlocks(page, false);
     }},
    {"SingleColumn",
     [](PageBuilder &p) {
         Texts texts;
         for (const SetLine &line : setColumn(50, 500, 60, 12, 0)) {
             draw(p, line);
             texts.push_back(line.text);
         }
         return texts;
     }},
};

INSTANTIATE_TEST_SUITE_P(Layout, PlainPageTest, testing::ValuesIn(kPlainCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace docmint
