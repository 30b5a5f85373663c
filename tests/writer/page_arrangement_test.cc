// The arrangement of one interchange page on its own, step by step: the paper, the line shapes,
// the spacing that fits a line to the width it had, text boxes against flowing lines, and the
// columns of the flow.
#include "writer/page_arrangement.h"

#include "config/output_units.h"
#include "writer/font_widths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace docmint {
namespace {

// Twips in one output unit, rounded up: how far a rounded unit may move an edge.
constexpr int64_t kUnitTwips = 6;

// Output units of `points` PDF points at the default zoom.
int32_t units(double points) {
    return static_cast<int32_t>(std::lround(points * kDefaultZoom / kZoomDivisor));
}

std::u16string latin1(std::string_view bytes) {
    std::u16string out;
    for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
    return out;
}

PageHead head(int32_t width, int32_t height) {
    PageHead h;
    h.width = width;
    h.height = height;
    h.pageDpi = 300;
    h.laidOut = true;
    return h;
}

// A text block as the layout places it: its first glyph's left edge and baseline in points, its
// font height in whole pixels, its width in points.
TextRecord block(double left, double baseline, int32_t em, std::string text, double width,
                 uint32_t flags = 0) {
    TextRecord t;
    const double scale = kDefaultZoom / kZoomDivisor;
    t.x = static_cast<int32_t>((left + static_cast<double>(em / kBlockLeftInsetDivisor)) * scale);
    t.y = static_cast<int32_t>((baseline - kBlockTopEms * em) * scale);
    t.height = static_cast<int32_t>(em * scale);
    t.lineHeight = t.height;
    t.width = static_cast<int32_t>((width + 10) * scale);
    t.flags = flags;
    t.text = std::move(text);
    return t;
}

PlacedPage arrange(const DocumentPage &page, bool textBoxes = false) {
    ArrangeOptions options;
    options.textBoxes = textBoxes;
    PageArranger arranger(options, latin1);
    arranger.survey(page);
    return arranger.arrange(page);
}

struct PaperCase {
    const char *name;
    int32_t width, height;  // the page head, output units
    bool textBoxes;
    int64_t twipsWide, twipsHigh;  // within a unit
    bool landscape;
};

// A flowing page was made taller by the layout, which the paper takes back; a page larger than
// word processors take is scaled down whole; a page never laid out is A4 at 300 dots per inch.
const PaperCase kPapers[] = {
    {"A4TextBoxes", units(595), units(842), true, 11900, 16840, false},
    {"A4Flowing", units(595), static_cast<int32_t>(units(842) * kFlowingPageStretch), false, 11900,
     16840, false},
    {"LetterLandscape", units(792), units(612), true, 15840, 12240, true},
    {"Poster", units(3000), units(1500), true, 31680, 15840, true},
    {"NeverLaidOut", 0, 0, true, 14384, 20346, false},
};

class Paper : public testing::TestWithParam<PaperCase> {};

TEST_P(Paper, TakesThePdfPageSize) {
    const PaperCase &c = GetParam();
    DocumentPage page;
    page.head = head(c.width, c.height);
    const PlacedPage placed = arrange(page, c.textBoxes);
    EXPECT_NEAR(placed.width, c.twipsWide, kUnitTwips);
    EXPECT_NEAR(placed.height, c.twipsHigh, kUnitTwips);
    EXPECT_EQ(placed.landscape, c.landscape);
}

INSTANTIATE_TEST_SUITE_P(Cases, Paper, testing::ValuesIn(kPapers),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PageArrangement, LinesKeepTheirEndsColourAndDash) {
    DocumentPage page;
    page.head = head(units(595), units(842));
    page.items.emplace_back(
        LineRecord{units(100), units(200), units(300), -units(50), 0, 0xFF123456, 2});
    const PlacedPage placed = arrange(page, true);
    ASSERT_EQ(placed.lines.size(), 1u);
    const LineShape &l = placed.lines[0];
    EXPECT_NEAR(l.x0, 2000, 2 * kUnitTwips);
    EXPECT_NEAR(l.y0, 4000, 2 * kUnitTwips);
    EXPECT_NEAR(l.x1, 8000, 2 * kUnitTwips);
    EXPECT_NEAR(l.y1, 3000, 2 * kUnitTwips);
    EXPECT_EQ(l.width, 1);  // a hairline is one twip wide
    EXPECT_EQ(l.colour, 0x123456u);
    EXPECT_EQ(l.dash, 2);
}

struct SpacingCase {
    const char *name;
    double width;            // points the PDF gave the line
    bool spread;             // the letters spread (else condensed)
    bool spacesTakeTheRest;  // beyond what a rounded unit gives them
};

// Twelve-point sans text of about 110 points: set wider than the face would set it the letters
// spread a little and the spaces take the rest; set narrower, the letters are condensed.
const SpacingCase kSpacings[] = {
    {"Natural", 0, false, false},
    {"Wider", 200, true, true},
    {"Narrower", 80, false, false},
};

class Spacing : public testing::TestWithParam<SpacingCase> {};

TEST_P(Spacing, FitsTheLineToTheWidthItHad) {
    const SpacingCase &c = GetParam();
    const std::string text = "Twelve point words set here";
    const int32_t em = 12;
    DocumentPage natural;
    natural.head = head(units(595), units(842));
    // The width the face gives, measured by the arrangement itself.
    const double faceWidth = textWidthMilliEm(latin1(text), Face::Sans, false, false) * em / 1000.0;
    const double width = c.width > 0 ? c.width : faceWidth;
    natural.items.emplace_back(block(72, 100, em, text, width, kFlagTextBox));
    const PlacedPage placed = arrange(natural, true);
    ASSERT_EQ(placed.textBoxes.size(), 1u);
    const TextStyle &style = placed.textBoxes[0].style;
    const int64_t font = style.halfPoints * 10;
    if (c.width == 0) {
        EXPECT_LE(std::abs(style.spacing), font / 100 + 2);
    } else if (c.spread) {
        EXPECT_GT(style.spacing, 0);
        EXPECT_LE(style.spacing, font * 4 / 100);
    } else {
        EXPECT_LT(style.spacing, 0);
        EXPECT_GE(style.spacing, -font * 15 / 100);
    }
    EXPECT_EQ(style.spaceSpacing > font * 5 / 100, c.spacesTakeTheRest);
}

INSTANTIATE_TEST_SUITE_P(Cases, Spacing, testing::ValuesIn(kSpacings),
                         [](const auto &info) { return std::string(info.param.name); });

struct ExtentCase {
    const char *name;
    double wider;        // points the line's extent adds to the width its glyphs gave
    int64_t spaceTwips;  // the spacing each of its four spaces gets, within a few twips
};

// Twelve-point sans text whose glyphs are as wide as the face sets them, in a line that the layout
// tells was wider (a justified line's word gaps stretched) or narrower (shrunk): the letters keep
// their spacing, the four word spaces take the difference, but shrink by 15% of the font at most.
const ExtentCase kExtents[] = {
    {"AsWide", 0, 0},
    {"Stretched", 20, 100},
    {"Shrunk", -4, -20},
    {"Crushed", -40, -36},
};

class Extents : public testing::TestWithParam<ExtentCase> {};

TEST_P(Extents, WordSpacesTakeWhatTheLineExtentTells) {
    const ExtentCase &c = GetParam();
    const std::string text = "Twelve point words set here";
    const int32_t em = 12;
    const double faceWidth = textWidthMilliEm(latin1(text), Face::Sans, false, false) * em / 1000.0;
    DocumentPage page;
    page.head = head(units(595), static_cast<int32_t>(units(842) * kFlowingPageStretch));
    // The record adds up advances truncated to whole pixels, half a pixel a glyph short.
    TextRecord line = block(72, 100, em, text, faceWidth - 0.5 * static_cast<double>(text.size()));
    const double scale = kDefaultZoom / kZoomDivisor;
    line.lineExtents.push_back(
        {static_cast<int32_t>(std::lround(72 * scale * 1000)),
         static_cast<int32_t>(std::lround((72 + faceWidth + c.wider) * scale * 1000)),
         static_cast<int32_t>(std::lround(faceWidth * scale * 1000))});
    page.items.emplace_back(line);
    const PlacedPage placed = arrange(page);
    ASSERT_EQ(placed.bands.size(), 1u);
    ASSERT_EQ(placed.bands[0].columns[0].paragraphs.size(), 1u);
    const TextStyle &style = placed.bands[0].columns[0].paragraphs[0].style;
    EXPECT_LE(std::abs(style.spacing), 3);
    EXPECT_NEAR(style.spaceSpacing, c.spaceTwips, 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, Extents, testing::ValuesIn(kExtents),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PageArrangement, TextBoxesAndFlowingLinesGoTheirOwnWays) {
    for (const bool boxes : {false, true}) {
        DocumentPage page;
        page.head = head(units(595), units(842) * (boxes ? 1 : kFlowingPageStretch));
        page.items.emplace_back(block(72, 100, 12, "First line", 60, boxes ? kFlagTextBox : 0));
        page.items.emplace_back(block(72, 140, 12, "Second line", 66, boxes ? kFlagTextBox : 0));
        const PlacedPage placed = arrange(page, boxes);
        size_t flowing = 0;
        for (const FlowBand &band : placed.bands)
            for (const FlowColumn &column : band.columns) flowing += column.paragraphs.size();
        EXPECT_EQ(placed.textBoxes.size(), boxes ? 2u : 0u);
        EXPECT_EQ(flowing, boxes ? 0u : 2u);
        // Either way the first line's baseline lands on the PDF's: 4/5 of its line below its top.
        const int64_t top =
            boxes ? placed.textBoxes[0].top : placed.bands[0].columns[0].paragraphs[0].top;
        const int64_t lineHeight = boxes ? placed.textBoxes[0].lineHeight
                                         : placed.bands[0].columns[0].paragraphs[0].lineHeight;
        EXPECT_NEAR(top + lineHeight * kBaselineFifths / 5, 2000, 30) << boxes;
    }
}

TEST(PageArrangement, TwoColumnsReadColumnByColumn) {
    DocumentPage page;
    page.head = head(units(595), units(842) * kFlowingPageStretch);
    // A heading across the page, then two columns of six lines, set side by side.
    page.items.emplace_back(block(72, 80, 14, "Heading across both columns of the page", 400));
    for (int k = 0; k < 6; ++k) {
        page.items.emplace_back(
            block(72, 120 + 14 * k, 10, "left column line " + std::to_string(k), 200));
        page.items.emplace_back(
            block(320, 120 + 14 * k, 10, "right column line " + std::to_string(k), 200));
    }
    const PlacedPage placed = arrange(page);
    ASSERT_EQ(placed.bands.size(), 2u);
    EXPECT_EQ(placed.bands[0].columns.size(), 1u);
    ASSERT_EQ(placed.bands[1].columns.size(), 2u);
    const std::vector<FlowParagraph> &left = placed.bands[1].columns[0].paragraphs;
    const std::vector<FlowParagraph> &right = placed.bands[1].columns[1].paragraphs;
    ASSERT_EQ(left.size(), 6u);
    ASSERT_EQ(right.size(), 6u);
    EXPECT_EQ(left[0].text, u"left column line 0");
    EXPECT_EQ(right[5].text, u"right column line 5");
    EXPECT_LE(placed.bands[1].columns[0].right, placed.bands[1].columns[1].left);
}

// A paragraph across the page above a part whose text has a column of margin notes beside it: the
// wide lines above run across the notes' edge, but none stands beside the notes, so the notes
// still make a column of their own beside the text they stand by, each line at its height.
TEST(PageArrangement, NotesBesideTextAreAColumnBelowAParagraphAcross) {
    DocumentPage page;
    page.head = head(units(595), units(842) * kFlowingPageStretch);
    for (int k = 0; k < 6; ++k)
        page.items.emplace_back(block(
            72, 80 + 14 * k, 10,
            "a wide line of running text that reaches across the whole page, margin to margin, " +
                std::to_string(k),
            440));
    for (int k = 0; k < 6; ++k) {
        page.items.emplace_back(block(72, 200 + 14 * k, 10, "text line " + std::to_string(k), 280));
        if (k < 4)
            page.items.emplace_back(
                block(390, 200 + 14 * k, 8, "note line " + std::to_string(k), 120));
    }
    const PlacedPage placed = arrange(page);
    ASSERT_EQ(placed.bands.size(), 2u);
    EXPECT_EQ(placed.bands[0].columns.size(), 1u);
    ASSERT_EQ(placed.bands[1].columns.size(), 2u);
    EXPECT_EQ(placed.bands[1].columns[0].paragraphs.size(), 6u);
    ASSERT_EQ(placed.bands[1].columns[1].paragraphs.size(), 4u);
    EXPECT_EQ(placed.bands[1].columns[1].paragraphs[0].text, u"note line 0");
}

// Lines side by side that no column edge parts (the left-hand ones reach past the right-hand ones'
// start) are stacked in one column, each pushed below the one before: their line heights are
// tightened so that the page's text still ends on the page, while the lines at their own place
// keep theirs. A page that fits keeps every line height, and a line placed below the page is
// pulled up onto it.
struct OverflowCase {
    const char *name;
    int pairs;         // lines side by side, 14 points apart from 60 points down
    double lastBelow;  // a last line this many points from the page's top (0: none)
    bool tightened;    // whether any line height is made smaller
};
const OverflowCase kOverflows[] = {
    {"FitsAsItIs", 20, 0, false},
    {"SideBySideRunsOver", 50, 0, true},
    {"LineBelowThePage", 1, 900, false},
};

class Overflow : public testing::TestWithParam<OverflowCase> {};

TEST_P(Overflow, TheFlowEndsOnThePage) {
    DocumentPage page;
    page.head = head(units(595), units(842) * kFlowingPageStretch);
    const OverflowCase &c = GetParam();
    for (int k = 0; k < c.pairs; ++k) {
        page.items.emplace_back(block(
            72, 60 + 14 * k, 10,
            "left line " + std::to_string(k) + " that runs on with more words into the next", 260));
        if (c.pairs > 1)
            page.items.emplace_back(block(300, 60 + 14 * k, 10, "right " + std::to_string(k), 100));
    }
    if (c.lastBelow > 0) page.items.emplace_back(block(72, c.lastBelow, 10, "last line", 60));
    const PlacedPage placed = arrange(page);
    EXPECT_LE(flowBottom(placed.bands), placed.height - kAnchorTwips);
    const int64_t natural = std::lround(10 * kTwipsPerPoint);  // a 10-point line, exact
    bool tightened = false;
    for (const FlowBand &band : placed.bands)
        for (const FlowColumn &column : band.columns)
            for (const FlowParagraph &p : column.paragraphs) {
                EXPECT_LE(p.lineHeight, natural + 1) << c.name;
                tightened |= p.lineHeight < natural - 1;
            }
    EXPECT_EQ(tightened, c.tightened);
    // The first line stands where it was, at its height.
    const FlowParagraph &first = placed.bands.front().columns.front().paragraphs.front();
    EXPECT_NEAR(first.lineHeight, natural, 1);
}

INSTANTIATE_TEST_SUITE_P(Pages, Overflow, testing::ValuesIn(kOverflows),
                         [](const auto &info) { return std::string(info.param.name); });

// A text box of three lines sets them at the distance its pitch slot told (16 points: far from the
// single spacing taken without one), whatever the blocks around would suggest.
TEST(PageArrangement, TextBoxLinesTakeTheToldDistance) {
    for (const bool told : {false, true}) {
        DocumentPage page;
        page.head = head(units(595), units(842));
        TextRecord box =
            block(72, 100, 10, "first line\nsecond line\nthird line", 150, kFlagTextBox);
        if (told)
            box.linePitch =
                static_cast<int32_t>(std::lround(16 * kDefaultZoom / kZoomDivisor * 1000));
        page.items.emplace_back(std::move(box));
        const PlacedPage placed = arrange(page, true);
        ASSERT_EQ(placed.textBoxes.size(), 1u);
        if (told)
            EXPECT_NEAR(placed.textBoxes[0].lineHeight, 16 * kTwipsPerPoint, 1);
        else
            EXPECT_LT(placed.textBoxes[0].lineHeight, 13 * kTwipsPerPoint);
    }
}

// A text box whose lines the layout measured sets each line as wide as the PDF had it: the letters
// as wide as the glyphs took, the word gaps taking the rest (a justified line, 20 points wider than
// its words: TeX's undrawn gaps), and a last line whose gap is narrower than a space condensing
// its letters instead, since word processors keep a space's width; without the widths every line
// takes one spacing fitted to the record's width.
TEST(PageArrangement, TextBoxLinesTakeTheirToldWidths) {
    const double scale = kDefaultZoom / kZoomDivisor;
    const std::u16string lines[] = {u"one two three four", u"five six"};
    const double letterPoints[] = {
        10.0 * textWidthMilliEm(u"onetwothreefour", Face::Sans, false, false) / 1000,
        10.0 * textWidthMilliEm(u"fivesix", Face::Sans, false, false) / 1000};
    const double spacePoints = 10.0 * advanceMilliEm(u' ', Face::Sans, false, false) / 1000;
    const double extents[] = {letterPoints[0] + 3 * spacePoints + 20,
                              letterPoints[1] + spacePoints - 1};
    DocumentPage page;
    page.head = head(units(595), units(842));
    TextRecord box = block(72, 100, 10, "one two three four\nfive six",
                           letterPoints[0] + letterPoints[1], kFlagTextBox);
    for (size_t k = 0; k < 2; ++k)
        box.lineWidths.push_back(
            {static_cast<int32_t>(std::lround(extents[k] * scale * 1000)),
             static_cast<int32_t>(std::lround(letterPoints[k] * scale * 1000))});
    page.items.emplace_back(box);
    const PlacedPage placed = arrange(page, true);
    ASSERT_EQ(placed.textBoxes.size(), 1u);
    const TextBoxShape &shape = placed.textBoxes[0];
    ASSERT_EQ(shape.spans.size(), 2u);
    EXPECT_EQ(shape.spans[0].start, 0u);
    EXPECT_EQ(shape.spans[1].start, lines[0].size() + 1);
    for (size_t k = 0; k < 2; ++k) {
        const TextStyle &style = shape.spans[k].style;
        const auto chars = static_cast<int64_t>(lines[k].size());
        const int64_t gaps = std::count(lines[k].begin(), lines[k].end(), u' ');
        if (k == 0) EXPECT_NEAR(style.spacing, 0, 1);
        const double set = (letterPoints[k] + gaps * spacePoints) * kTwipsPerPoint +
                           static_cast<double>(style.spacing * chars + style.spaceSpacing * gaps);
        EXPECT_NEAR(set, extents[k] * kTwipsPerPoint, 2.0 * kUnitTwips) << k;
    }
    EXPECT_GT(shape.spans[0].style.spaceSpacing, 100);
    EXPECT_LT(shape.spans[1].style.spacing, 0);
    EXPECT_EQ(shape.spans[1].style.spacing + shape.spans[1].style.spaceSpacing, 0);
    // The box leaves a little room beyond its widest line: a word processor that sets the line a
    // little wider would wrap it.
    EXPECT_GT(static_cast<double>(shape.width), extents[0] * kTwipsPerPoint * 1.03);
    EXPECT_LT(static_cast<double>(shape.width), extents[0] * kTwipsPerPoint * 1.05 + 60);

    page.items.clear();
    box.lineWidths.clear();
    page.items.emplace_back(box);
    const PlacedPage whole = arrange(page, true);
    ASSERT_EQ(whole.textBoxes.size(), 1u);
    EXPECT_TRUE(whole.textBoxes[0].spans.empty());
}

}  // namespace
}  // namespace docmint
