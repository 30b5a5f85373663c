// Vector figures: which drawings of a page make figures, and how a page with figures is laid out
// (the figure a picture, its lines no longer lines, everything as before with the setting off).
#include "layout/figures.h"

#include "capture/figure_painter.h"
#include "config/codepage.h"
#include "model/bytes.h"
#include "layout/layout_page.h"
#include "tests/layout/page_builder.h"

#include <gtest/gtest.h>

namespace docmint {
namespace {

using test::PageBuilder;

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kWhite = 0xFFFFFF;

// The items of each figure, and the items each takes without painting them.
struct FigureShape {
    std::vector<int32_t> items;
    std::vector<int32_t> taken;
    friend bool operator==(const FigureShape &, const FigureShape &) = default;
};

std::vector<FigureShape> shapesOf(const PageObject &page) {
    std::vector<FigureShape> shapes;
    for (const Figure &f : findFigures(page)) shapes.push_back({f.items, f.taken});
    return shapes;
}

struct FigureCase {
    const char *name;
    void (*build)(PageBuilder &);
    std::vector<FigureShape> figures;
};

class FindFiguresTest : public testing::TestWithParam<FigureCase> {};

TEST_P(FindFiguresTest, GroupsDrawings) {
    PageBuilder page;
    GetParam().build(page);
    EXPECT_EQ(shapesOf(page.page()), GetParam().figures);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, FindFiguresTest,
    testing::Values(
        // A filled area paints its polygon; its outline is taken, not painted.
        FigureCase{"FillWithOutline",
                   [](PageBuilder &p) { p.filledRect(100, 100, 200, 150, kRed); },
                   {{{0}, {1, 2, 3, 4}}}},
        FigureCase{"TouchingFillsAreOneFigure",
                   [](PageBuilder &p) {
                       p.filledRect(100, 100, 200, 150, kRed).filledRect(201, 100, 300, 150, kBlue);
                   },
                   {{{0, 5}, {1, 2, 3, 4, 6, 7, 8, 9}}}},
        FigureCase{"DistantFillsAreTwo",
                   [](PageBuilder &p) {
                       p.filledRect(100, 100, 200, 150, kRed).filledRect(100, 400, 200, 450, kBlue);
                   },
                   {{{0}, {1, 2, 3, 4}}, {{5}, {6, 7, 8, 9}}}},
        // A straight line or a rule alone stays a line; one that touches a figure joins it.
        FigureCase{
            "LoneLineAndRule",
            [](PageBuilder &p) { p.line(50, 50, 300, 50).filledRect(50, 80, 300, 81, kRed); },
            {}},
        FigureCase{
            "LineTouchingAFigureJoinsIt",
            [](PageBuilder &p) { p.line(50, 300, 400, 300).filledRect(100, 200, 150, 299, kRed); },
            {{{0, 1}, {2, 3, 4, 5}}}},
        // Two segments joined end to start in one pen are a path: a figure of their own.
        FigureCase{"PolylineIsAFigure",
                   [](PageBuilder &p) { p.line(50, 50, 100, 100).line(100, 100, 150, 50); },
                   {{{0, 1}, {}}}},
        FigureCase{
            "SegmentsInOtherPensAreLines",
            [](PageBuilder &p) { p.line(50, 50, 100, 100).line(100, 100, 150, 50, 1, kBlue); },
            {}},
        // White paints on white paper unless it lies on a figure.
        FigureCase{"WhiteAlone", [](PageBuilder &p) { p.filledRect(0, 0, 595, 842, kWhite); }, {}},
        FigureCase{
            "WhiteOnAPanel",
            [](PageBuilder &p) {
                p.filledRect(100, 100, 300, 300, kBlue).filledRect(150, 150, 250, 250, kWhite);
            },
            {{{0, 5}, {1, 2, 3, 4, 6, 7, 8, 9}}}},
        // What its clip hides is no figure.
        FigureCase{"HiddenByItsClip",
                   [](PageBuilder &p) {
                       p.clip(0, 0, 50, 50).filledRect(100, 100, 200, 150, kRed).clip();
                   },
                   {}}),
    [](const testing::TestParamInfo<FigureCase> &info) { return info.param.name; });

TEST(FindFigures, BoxStaysOnThePage) {
    PageBuilder page(595, 842);
    page.filledRect(-100, 800, 700, 900, kRed);
    const std::vector<Figure> figures = findFigures(page.page());
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].box, (RegionRect{0, 800, 595, 842}));
}

TEST(FindFigures, ManyDrawingsApartAreOneFigure) {
    PageBuilder page;
    for (int32_t k = 0; k < 65; ++k) page.filledRect(10 + 8 * k, 100, 14 + 8 * k, 104, kRed);
    std::vector<Figure> figures = findFigures(page.page());
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].items.size(), 65u);
    EXPECT_EQ(figures[0].box, (RegionRect{10, 100, 527, 105}));

    PageBuilder fewer;
    for (int32_t k = 0; k < 64; ++k) fewer.filledRect(10 + 8 * k, 100, 14 + 8 * k, 104, kRed);
    EXPECT_EQ(findFigures(fewer.page()).size(), 64u);
}

// ---- The painter -------------------------------------------------------------------------------

uint32_t pixelAt(const std::vector<uint8_t> &data, int32_t x, int32_t yFromTop) {
    const int32_t width = static_cast<int32_t>(loadLe32Signed(data.data() + 4));
    const int32_t height = static_cast<int32_t>(loadLe32Signed(data.data() + 8));
    const uint8_t *p =
        data.data() + 40 + (static_cast<size_t>(height - 1 - yFromTop) * width + x) * 4;
    return uint32_t{p[2]} | uint32_t{p[1]} << 8 | uint32_t{p[0]} << 16;  // as 0x00BBGGRR
}

TEST(PaintFigure, PaintsItsItemsInTheirClipOverWhite) {
    PageBuilder page;
    page.filledRect(100, 100, 200, 150, kRed)
        .clip(100, 100, 150, 200)
        .filledRect(100, 160, 200, 200, kBlue);
    const std::vector<int32_t> items{0, 6};
    const std::vector<uint8_t> data = paintFigure(page.page(), items, {100, 100, 200, 200}, 2.0);
    ASSERT_EQ(data.size(), 40u + 200u * 200u * 4u);
    EXPECT_EQ(loadLe32Signed(data.data() + 4), 200);
    EXPECT_EQ(loadLe32Signed(data.data() + 8), 200);
    EXPECT_EQ(data[14], 32);
    EXPECT_EQ(pixelAt(data, 100, 50), kRed);
    EXPECT_EQ(pixelAt(data, 100, 110), kWhite);  // between the two fills
    EXPECT_EQ(pixelAt(data, 50, 180), kBlue);
    EXPECT_EQ(pixelAt(data, 150, 180), kWhite);  // clipped away
    EXPECT_TRUE(paintFigure(page.page(), items, {100, 100, 100, 200}, 2.0).empty());
}

// ---- A page with figures -----------------------------------------------------------------------

PageLayout laidOut(const PageObject &page, LayoutSettings settings) {
    settings.detectColumns = false;
    PageLayout layout;
    CodePageConverter converter("UTF-8");
    EXPECT_TRUE(layoutPage(layout, &page, test::scaleForZoom(100), settings, converter));
    return layout;
}

LayoutSettings withPainter() {
    LayoutSettings settings;
    settings.figurePainter = paintFigure;
    return settings;
}

std::vector<int32_t> typesOf(const PageLayout &layout) {
    std::vector<int32_t> types;
    for (const LayoutEntry &e : layout.entries) types.push_back(e.type);
    return types;
}

// A chart: a bar with an axis line touching it, a lone rule elsewhere, a picture drawn before
// the bar and a label.
PageBuilder chartPage() {
    PageBuilder page;
    page.picture(10, 10, 20, 20)
        .filledRect(100, 100, 140, 300, kBlue)
        .line(90, 300, 400, 300, 2, 0, 0)
        .line(50, 600, 500, 600)
        .word(u"Q1", 110, 320);
    return page;
}

TEST(LayoutWithFigures, FigureIsAPictureAndItsLinesAreGone) {
    const PageBuilder page = chartPage();
    const PageLayout layout = laidOut(page.page(), withPainter());
    EXPECT_EQ(
        typesOf(layout),
        (std::vector<int32_t>{ENTRY_PICTURE, ENTRY_PICTURE, ENTRY_LINE, ENTRY_TEXT, ENTRY_EMPTY,
                              ENTRY_EMPTY, ENTRY_EMPTY, ENTRY_EMPTY, ENTRY_EMPTY, ENTRY_EMPTY}));
    const PictureRecord &figure = *layout.entries[1].picture;
    // The bar and the axis with its pen: (88, 100)-(402, 302) in page pixels, scaled.
    EXPECT_EQ(figure.x, 303);
    EXPECT_EQ(figure.y, 344);
    EXPECT_EQ(figure.width, 1082);
    EXPECT_EQ(figure.height, 696);
    EXPECT_EQ(figure.format, kPictureFormatBitmap);
    EXPECT_EQ(loadLe32Signed(figure.data.data() + 4), 655);  // 314 pixels at 150 per inch
    EXPECT_EQ(layout.entries[2].line->y, 2068);              // the lone rule at 600
}

TEST(LayoutWithFigures, SettingOffOrNoPainterGivesTheLinesAsBefore) {
    const PageBuilder page = chartPage();
    LayoutSettings off = withPainter();
    off.keepGraphics = false;
    for (const LayoutSettings &settings : {off, LayoutSettings{}}) {
        const PageLayout layout = laidOut(page.page(), settings);
        EXPECT_EQ(
            typesOf(layout),
            (std::vector<int32_t>{ENTRY_PICTURE, ENTRY_LINE, ENTRY_LINE, ENTRY_LINE, ENTRY_LINE,
                                  ENTRY_LINE, ENTRY_LINE, ENTRY_TEXT, ENTRY_EMPTY, ENTRY_EMPTY}));
    }
}

TEST(LayoutWithFigures, DeletingGraphicsDeletesFiguresAndDeletingPicturesKeepsThem) {
    const PageBuilder page = chartPage();
    LayoutSettings noGraphics = withPainter();
    noGraphics.deleteGraphics = true;
    EXPECT_EQ(typesOf(laidOut(page.page(), noGraphics))[1], ENTRY_TEXT);

    LayoutSettings noPictures = withPainter();
    noPictures.deletePictures = true;
    const PageLayout layout = laidOut(page.page(), noPictures);
    EXPECT_EQ(typesOf(layout)[0], ENTRY_PICTURE);
    EXPECT_EQ(layout.entries[0].picture->x, 303);  // the figure, not the picture
    EXPECT_EQ(typesOf(layout)[1], ENTRY_LINE);
}

// A figure the painter cannot make leaves its items as they were.
TEST(LayoutWithFigures, UnpaintedFigureKeepsItsLines) {
    const PageBuilder page = chartPage();
    LayoutSettings settings;
    settings.figurePainter = [](const PageObject &, std::span<const int32_t>, const RegionRect &,
                                double) { return std::vector<uint8_t>(); };
    EXPECT_EQ(typesOf(laidOut(page.page(), settings))[1], ENTRY_LINE);
}

// Two boxes of a diagram on one line, each with its label: in flowing text the labels keep their
// places when the boxes are figures (the second in a text box), and share the first label's block
// as before without them.
TEST(LayoutWithFigures, LabelsOfADrawingOnOneLineStayApart) {
    PageBuilder page;
    page.filledRect(90, 190, 200, 230, kBlue)
        .filledRect(400, 190, 510, 230, kRed)
        .word(u"Ship", 100, 210)
        .word(u"Hold", 410, 210)
        .word(u"to", 450, 210);
    std::vector<std::string> texts;
    std::vector<bool> boxes;
    for (const LayoutEntry &e : laidOut(page.page(), withPainter()).entries) {
        if (e.type != ENTRY_TEXT) continue;
        texts.push_back(e.text->text);
        boxes.push_back((e.text->flags & kFlagTextBox) != 0);
    }
    // A block that starts apart from the glyph taken before it starts with a space, as ever; the
    // second label keeps its place in a box of its own.
    EXPECT_EQ(texts, (std::vector<std::string>{"Ship", " Hold to"}));
    EXPECT_EQ(boxes, (std::vector<bool>{false, true}));

    LayoutSettings off = withPainter();
    off.keepGraphics = false;
    texts.clear();
    for (const LayoutEntry &e : laidOut(page.page(), off).entries)
        if (e.type == ENTRY_TEXT) texts.push_back(e.text->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Ship  Hold to"}));
}

}  // namespace
}  // namespace docmint
