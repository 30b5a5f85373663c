// Page layout: page size, the entry array and its order, pictures and lines. How the settings
// read from the store steer it is tested with the conversion that reads them.
#include "layout/layout_page.h"

#include "model/picture_jpeg.h"

#include "config/codepage.h"
#include "tests/layout/page_builder.h"

#include <gtest/gtest.h>

namespace docmint {
namespace {

using test::PageBuilder;
using test::scaleForZoom;

// Builds small pages by hand, runs them through layoutPage and compares the resulting PageLayout
// with fixed numbers. Apart from the null page, each test goes through laidOut, which supplies the
// converter and checks that the layout succeeded. The expected positions and sizes are page pixels
// times about 3.448 at zoom 100 with the fraction cut off, so 10 becomes 34. Each page item
// accounts for one entry slot, but slots are grouped by kind, so an entry's index does not follow
// the order in which the page was built.
const float kScale100 = scaleForZoom(100);

// The page tests check the layout's passes and order: column detection is off.
LayoutSettings plainRules() {
    LayoutSettings s;
    s.detectColumns = false;
    return s;
}

// Lays out one page with fresh state, so calls on the same page can be compared with each other.
// The success check does not stop the test: a failed layout is still returned to the caller.
PageLayout laidOut(const PageObject &page, float scale = kScale100,
                   LayoutSettings settings = plainRules()) {
    PageLayout layout;
    CodePageConverter converter("UTF-8");
    EXPECT_TRUE(layoutPage(layout, &page, scale, settings, converter));
    return layout;
}

std::vector<int32_t> typesOf(const PageLayout &layout) {
    std::vector<int32_t> types;
    for (const LayoutEntry &e : layout.entries) types.push_back(e.type);
    return types;
}

// ---- Page size ----------------------------------------------------------------------------------

struct SizeCase {
    int zoom;
    bool useTextBox;
    int32_t width, height;
};

class PageSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(PageSizeTest, ScaledAndStretched) {
    const SizeCase &c = GetParam();
    PageBuilder page(595, 842);
    LayoutSettings settings = plainRules();
    settings.useTextBox = c.useTextBox;
    PageLayout layout = laidOut(page.page(), scaleForZoom(c.zoom), settings);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    // The resolution stays at 300 at every zoom; only the width and height follow the scale.
    EXPECT_EQ(layout.pageDpi, 300);
    EXPECT_TRUE(layout.laidOut);
    EXPECT_TRUE(layout.entries.empty());  // a page without items has no slots
}

// Without text boxes the height is 1.2 times the height already cut to a whole number: 842 gives
// 2903, and 2903 x 1.2 = 3483.6 ends as 3483. Stretching before cutting would give 3484. The width
// is the same in both modes.
INSTANTIATE_TEST_SUITE_P(Layout, PageSizeTest,
                         testing::Values(SizeCase{100, true, 2051, 2903},
                                         SizeCase{100, false, 2051, 3483},
                                         SizeCase{50, true, 1025, 1451},
                                         SizeCase{200, false, 4103, 6967}));

// ---- Entries ------------------------------------------------------------------------------------

TEST(LayoutPage, PicturesThenLinesThenTextThenEmptySlots) {
    // Kinds are mixed on purpose, so that the grouping shows and the order within a kind can be
    // checked. Eight items give eight slots: the two glyphs touch (100 + 6 = 106) and share one
    // text entry, so the slot left over joins those of the clip and the polygon as the three empty
    // ones at the end.
    PageBuilder page;
    page.clip()
        .word(u"a", 100, 200)
        .line(10, 10, 100, 10, 2, 0x00FF00, 0)
        .picture(10, 20, 30, 40)
        .polygon()
        .word(u"b", 106, 200)
        .line(50, 60, -20, -30, 1, 0x0000FF, 1)  // end off the page: kept
        .picture(-500, -500, 10, 10);            // wholly outside the page: kept
    PageLayout layout = laidOut(page.page());
    EXPECT_EQ(typesOf(layout),
              (std::vector<int32_t>{ENTRY_PICTURE, ENTRY_PICTURE, ENTRY_LINE, ENTRY_LINE,
                                    ENTRY_TEXT, ENTRY_EMPTY, ENTRY_EMPTY, ENTRY_EMPTY}));

    // The first picture added is the first entry: y 20 x 3.448 = 68.97 is cut to 68, and height 40
    // gives 137.9, cut to 137. Rounding to nearest would fail here.
    const PictureRecord &picture = *layout.entries[0].picture;
    EXPECT_EQ(picture.x, 34);
    EXPECT_EQ(picture.y, 68);
    EXPECT_EQ(picture.width, 103);
    EXPECT_EQ(picture.height, 137);
    EXPECT_EQ(picture.format, 3);
    // 40-byte header (size, width 3, height 2, one plane, 32 bits) and the 24 pixel bytes.
    ASSERT_EQ(picture.data.size(), 64u);
    const std::vector<uint8_t> head(picture.data.begin(), picture.data.begin() + 16);
    EXPECT_EQ(head, (std::vector<uint8_t>{40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0}));
    // The size check above keeps this loop in bounds. The values 1 to 24 are those the builder
    // wrote, so the pixels must arrive unchanged and in order.
    for (size_t k = 0; k < 24; ++k) EXPECT_EQ(picture.data[40 + k], k + 1);
    // Negative positions are cut towards zero: -500 gives -1724.1 and ends as -1724, where
    // rounding down would give -1725.
    EXPECT_EQ(layout.entries[1].picture->x, -1724);

    const LineRecord &line = *layout.entries[2].line;
    EXPECT_EQ(line.x, 34);
    EXPECT_EQ(line.y, 34);
    EXPECT_EQ(line.dx, 310);
    EXPECT_EQ(line.dy, 0);
    // The pen width is scaled and cut like a length: 2 gives 6.9, which ends as 6.
    EXPECT_EQ(line.penWidth, 6);
    EXPECT_EQ(line.color, 0x00FF00u);
    const LineRecord &back = *layout.entries[3].line;
    // Scaling the two ends first would give -68 - 172 = -240, so this value tells the two orders
    // apart.
    EXPECT_EQ(back.dx, -241);  // -70 pixels, taken before scaling
    EXPECT_EQ(back.dy, -310);
    EXPECT_EQ(back.penStyle, 1);

    EXPECT_EQ(layout.entries[4].text->text, "ab");
}

// A picture whose capture kept its JPEG bytes gives them, in format 5, when the file carries JPEGs;
// otherwise, and for every other picture, the bitmap.
TEST(LayoutPage, PicturesWithJpegBytesGiveThemWhenAsked) {
    PageBuilder page;
    page.picture(10, 20, 30, 40).picture(50, 60, 70, 80);
    const PageObject &object = page.page();
    // Only the start and end markers are those of a JPEG. That is enough, as the bytes are
    // expected back exactly as given.
    const auto jpeg = std::make_shared<const std::vector<uint8_t>>(
        std::vector<uint8_t>{0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9});
    // The bytes are tied to the second picture's item and must be noted before the page is laid
    // out. The first picture gets none, so it shows the fallback to the bitmap within the same
    // layout.
    ASSERT_TRUE(notePictureJpeg(page.get(), object.items[1]->picture, jpeg));

    LayoutSettings settings = plainRules();
    settings.jpegPictures = true;
    const PageLayout with = laidOut(object, kScale100, settings);
    ASSERT_EQ(with.entries.size(), 2u);
    EXPECT_EQ(with.entries[0].picture->format, kPictureFormatBitmap);
    EXPECT_EQ(with.entries[0].picture->data.size(), 64u);
    const PictureRecord &kept = *with.entries[1].picture;
    EXPECT_EQ(kept.format, kPictureFormatJpeg);
    EXPECT_EQ(kept.data, *jpeg);
    EXPECT_EQ(kept.x, 172);  // placed as its bitmap would be
    EXPECT_EQ(kept.width, 241);

    // The same page still holds the noted bytes here; without the setting they have no effect.
    const PageLayout without = laidOut(object);
    EXPECT_EQ(without.entries[1].picture->format, kPictureFormatBitmap);
    EXPECT_EQ(without.entries[1].picture->data.size(), 64u);
}

TEST(LayoutPage, PolygonsAndClipsOnlyGiveEmptySlots) {
    PageBuilder page;
    page.clip().polygon().clip();
    EXPECT_EQ(typesOf(laidOut(page.page())),
              (std::vector<int32_t>{ENTRY_EMPTY, ENTRY_EMPTY, ENTRY_EMPTY}));
}

// One line and whether it survives on a 595 x 842 page; a dropped line leaves an empty slot.
struct LineCase {
    int32_t x1, y1, x2, y2;
    bool kept;
};

class LineFilterTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineFilterTest, KeepsLinesStartingInsidePage) {
    const LineCase &c = GetParam();
    PageBuilder page(595, 842);
    page.line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(laidOut(page.page()).entries[0].type, c.kept ? ENTRY_LINE : ENTRY_EMPTY);
}

// The start must lie strictly inside: 0 is out, 594 and 841 are in, 595 and 842 are out. The end
// is held only to the upper limits, so an end at 595 or 842 drops the line while one at -5 keeps
// it. The last case also shows that a line of no length is kept.
INSTANTIATE_TEST_SUITE_P(
    Layout, LineFilterTest,
    testing::Values(LineCase{0, 10, 50, 50, false}, LineCase{10, 0, 50, 50, false},
                    LineCase{595, 10, 50, 50, false}, LineCase{10, 842, 50, 50, false},
                    LineCase{10, 10, 595, 50, false}, LineCase{10, 10, 50, 842, false},
                    LineCase{10, 10, -5, -5, true}, LineCase{594, 841, 594, 841, true}));

// No page is a success, not an error: the layout keeps its initial size, which is A4 at 300 per
// inch. The laidOut flag tells this apart from a page without items, which has no entries either
// but sets the flag.
TEST(LayoutPage, NullPageKeepsDefaults) {
    PageLayout layout;
    CodePageConverter converter("UTF-8");
    EXPECT_TRUE(layoutPage(layout, nullptr, kScale100, plainRules(), converter));
    EXPECT_EQ(layout.width, 2480);
    EXPECT_EQ(layout.height, 3508);
    EXPECT_EQ(layout.pageDpi, 300);
    EXPECT_FALSE(layout.laidOut);
    EXPECT_TRUE(layout.entries.empty());
}

}  // namespace
}  // namespace docmint
