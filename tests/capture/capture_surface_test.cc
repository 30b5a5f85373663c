/*
 * Checks a drawing surface whose calls end in one of two places: as items of a page object while
 * one is set, or as pixels of the surface's own canvas. A test in the fixture chooses by calling
 * record() or paint() before it draws, then reads back the page's items or single canvas pixels.
 * Later tests take the canvas through its sizes and bit counts and read it as a packed bitmap.
 * That bitmap comes in a memory block, which has to be locked to be read, then unlocked and freed;
 * the last test covers the block's lock count.
 */
#include "capture/capture_surface.h"

#include "model/page_object.h"

#include <poppler/GfxState.h>
#include <poppler/Page.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace docmint {
namespace {

// Colours hold blue in the high byte, then green, then red in the low byte, so red is 0x0000FF,
// the reverse of the usual web notation.
constexpr DmColor kWhite = 0xFFFFFF;
constexpr DmColor kRed = 0x0000FF;
constexpr DmColor kBlue = 0xFF0000;

// Holds what a drawing call needs. The page object belongs to the fixture and the surface merely
// points to it.
class SurfaceTest : public ::testing::Test {
protected:
    // At 72 dpi and with no rotation, one unit of the 100 x 100 box is one pixel. The box must
    // stay declared before the state, whose constructor reads it.
    SurfaceTest() : box(0, 0, 100, 100), state(72, 72, &box, 0, true) {}
    ~SurfaceTest() override {
        // The surface lets go of the page before it is destroyed, so it is not left with a
        // dangling pointer while the members are torn down. In paint mode the page is still null
        // here.
        surface.setCurrentPageObject(nullptr);
        destroyPageObject(page);
    }

    // Call it once in a test: a second call would overwrite the pointer to the first page, which
    // would then not be released.
    void record() {
        page = createPageObject();
        surface.setCurrentPageObject(page);
    }
    // The white ground lets a test recognise untouched pixels. A failed ASSERT in this helper ends
    // the helper but not the test that called it.
    void paint(int width, int height) {
        ASSERT_EQ(surface.createCanvas(width, height, 24), 1);
        surface.fillCanvasRect(kWhite, surface.canvasRect());
    }

    CaptureSurface surface;
    PDFRectangle box;
    GfxState state;
    PageObject *page = nullptr;
};

// ---- Record mode -------------------------------------------------------------------------------

TEST_F(SurfaceTest, DrawLinesRecordsOneItemPerSegment) {
    record();
    const DmPoint points[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    // Five points make four segments. The second call has a single point, which makes none: it
    // succeeds and adds no item, so the count stays at four.
    EXPECT_EQ(surface.drawLines(&state, nullptr, kRed, points, 5, 0, 3, 1), 0);
    EXPECT_EQ(surface.drawLines(&state, nullptr, kRed, points, 1, 0, 3, 1), 0);
    ASSERT_EQ(page->itemCount, 4);
    for (int i = 0; i < 4; ++i) {
        const LineItem &line = *page->items[i]->line;
        EXPECT_EQ(page->items[i]->kind, ITEM_LINE);
        EXPECT_EQ(line.x1, points[i].x);
        EXPECT_EQ(line.y1, points[i].y);
        EXPECT_EQ(line.x2, points[i + 1].x);
        EXPECT_EQ(line.y2, points[i + 1].y);
        EXPECT_EQ(line.penWidth, 3);
        EXPECT_EQ(line.color, kRed);
        EXPECT_EQ(line.penStyle, 1);
    }
}

// A winding flag of 0 is stored as fill mode 1 and a flag of 1 as 2; the other values tried, 2 and
// 7, are stored unchanged. The ring in the paint test shows what 0 and 1 mean: even-odd and
// winding.
TEST_F(SurfaceTest, FillPolygonMapsWindingFlagAndRefusesNullState) {
    record();
    const DmPoint points[] = {{0, 0}, {10, 0}, {5, 8}};
    const struct {
        int32_t winding;
        int32_t fillMode;
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {7, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(surface.fillPolygon(&state, nullptr, kBlue, points, 3, 0, c.winding), 0);
    // A missing state is an error, -1, whereas no points or a null array is a successful call that
    // draws nothing. None of the three adds an item, so only the four cases above are counted.
    EXPECT_EQ(surface.fillPolygon(nullptr, nullptr, kBlue, points, 3, 0, 1), -1);
    EXPECT_EQ(surface.fillPolygon(&state, nullptr, kBlue, points, 0, 0, 1), 0);
    EXPECT_EQ(surface.fillPolygon(&state, nullptr, kBlue, nullptr, 3, 0, 1), 0);
    ASSERT_EQ(page->itemCount, 4);
    for (int i = 0; i < 4; ++i) {
        const PolygonItem &polygon = *page->items[i]->polygon;
        EXPECT_EQ(polygon.fillMode, cases[i].fillMode);
        ASSERT_EQ(polygon.pointCount, 3);
        EXPECT_EQ(0, std::memcmp(polygon.points, points, sizeof points));
        EXPECT_EQ(polygon.shape, 0);
        EXPECT_EQ(polygon.reserved1, 0);
        EXPECT_EQ(polygon.reserved2, 1);
        EXPECT_EQ(polygon.color, kBlue);
    }
}

TEST_F(SurfaceTest, SetClipRecordsRegionDataOrNoPayload) {
    record();
    Region region = Region::rectangle(0, 0, 612, 792);
    // A null region is recorded too, as a clip item without payload, so code that walks the items
    // must check the pointer before it reads region data.
    surface.setClip(&region);
    surface.setClip(nullptr);
    ASSERT_EQ(page->itemCount, 2);
    const ClipItem *clip = page->items[0]->clip;
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(clip->regionData, clip->regionData + clip->regionDataSize),
              region.toRegionData());
    EXPECT_EQ(page->items[1]->kind, ITEM_CLIP);
    EXPECT_EQ(page->items[1]->clip, nullptr);
}

// A region of `count` separate 2 x 2 squares, the n-th of them left out (for a region unlike the
// others of the same size).
Region squares(int count, int leftOut = -1) {
    // Squares start every 4 units and are 2 wide, so a gap of 2 keeps the union from merging
    // neighbours: 50 of them stay 50 rectangles, from x = 0 to 198.
    std::vector<Region> parts;
    for (int i = 0; i < count; ++i)
        if (i != leftOut) parts.push_back(Region::rectangle(i * 4, 0, i * 4 + 2, 2));
    return Region::unionOf(std::move(parts));
}

// The item must have a payload; the one recorded for a null region would be dereferenced as null
// here.
std::vector<uint8_t> bytesOf(const ClipItem &clip) {
    return {clip.regionData, clip.regionData + clip.regionDataSize};
}

// Equal pointers, and not just equal bytes, are what count here: five clip items that alternate
// between two regions need only two arrays. As items can share an array, it must not be changed or
// freed through one of them.
TEST_F(SurfaceTest, ClipRegionsThatComeBackShareTheirBytes) {
    record();
    const Region a = squares(50);
    const Region b = squares(50, 7);
    for (const Region *region : {&a, &b, &a, &b, &a}) surface.setClip(region);
    ASSERT_EQ(page->itemCount, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bytesOf(*page->items[i]->clip), (i % 2 == 0 ? a : b).toRegionData()) << i;
    EXPECT_EQ(page->items[2]->clip->regionData, page->items[0]->clip->regionData);
    EXPECT_EQ(page->items[4]->clip->regionData, page->items[0]->clip->regionData);
    EXPECT_EQ(page->items[3]->clip->regionData, page->items[1]->clip->regionData);
    // The page object is released whole with its shared bytes (the sanitizers check this).
}

// Each region lacks a different square, so none can share the bytes of another and every one draws
// on the budget.
TEST_F(SurfaceTest, DistinctClipRegionsPastThePageBudgetAreKeptAsTheirBounds) {
    record();
    // 4,000 squares make 64 KB of region data; 300 distinct such regions pass 16 MiB.
    constexpr int kSquares = 4000;
    constexpr int kRegions = 300;
    size_t kept = 0;
    for (int n = 0; n < kRegions; ++n) {
        const Region region = squares(kSquares, n);
        surface.setClip(&region);
        const ClipItem &clip = *page->items[page->itemCount - 1]->clip;
        if (bytesOf(clip) == region.toRegionData()) {
            ++kept;
        } else {
            // Past the budget the clip becomes a single rectangle round the region, which may let
            // more show but cuts off nothing that was visible. For n = 299 it is 0, 0, 15998, 2.
            const RegionRect box = region.bounds();
            EXPECT_EQ(bytesOf(clip),
                      Region::rectangle(box.left, box.top, box.right, box.bottom).toRegionData())
                << n;
        }
    }
    // At 16 bytes a square, 3,999 squares take 63,984 bytes, and 16 MiB holds about 262 such
    // regions. The loose bounds leave room for overhead and still prove that both outcomes
    // occurred.
    EXPECT_GT(kept, 200u);
    EXPECT_LT(kept, size_t{kRegions});
    // A region recorded in full before stays shared in full.
    const Region first = squares(kSquares, 0);
    // The budget is spent by now, yet bytes that are already stored cost nothing more, so a known
    // region must be looked for before the budget is tested.
    surface.setClip(&first);
    EXPECT_EQ(page->items[page->itemCount - 1]->clip->regionData, page->items[0]->clip->regionData);
}

TEST_F(SurfaceTest, PutImageCopiesRowsAndAttachedText) {
    record();
    // 3 x 2 pixels of 4 bytes make 24. The values 1 to 24 are all different, so a row that is
    // swapped or shifted changes the comparison.
    std::vector<uint8_t> pixels(24);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + 1);
    uint8_t chars[] = {'A', 0, 0};
    TextItem text{};
    text.chars = chars;
    text.charCount = 1;
    text.faceName = const_cast<char *>("Arial");

    surface.putImage(0, nullptr, 32, 0x332211, pixels.data(), 3, 2, 5, 6, 30, 20, nullptr);
    surface.putImage(0, nullptr, 32, 0, pixels.data(), 3, 2, 5, 6, 0, 20, nullptr);  // no width
    surface.putImage(0, nullptr, 32, 0, nullptr, 3, 2, 5, 6, 30, 20, nullptr);       // no pixels
    surface.putImage(0, nullptr, 32, 0, pixels.data(), 3, 2, 5, 6, 30, 20, &text);
    // Of the four calls, the ones without width or without pixels are skipped quietly, which
    // leaves the first and the last.
    ASSERT_EQ(page->itemCount, 2);

    const PictureItem &picture = *page->items[0]->picture;
    EXPECT_EQ(picture.bitmapHeader.size, 40u);
    EXPECT_EQ(picture.bitmapHeader.width, 3);
    EXPECT_EQ(picture.bitmapHeader.height, 2);
    EXPECT_EQ(picture.bitmapHeader.planes, 1);
    EXPECT_EQ(picture.bitmapHeader.bitCount, 32);
    EXPECT_EQ(picture.bitmapHeader.compression, 0u);
    // Zero is allowed here for an uncompressed bitmap; the real length is in pixelsSize.
    EXPECT_EQ(picture.bitmapHeader.sizeImage, 0u);
    ASSERT_EQ(picture.pixelsSize, 24u);
    EXPECT_EQ(0, std::memcmp(picture.pixels, pixels.data(), 24));
    // Entry 0 is white, entry 1 the colour passed in and entry 2 zero. The colour 0x332211 splits
    // into blue 0x33, green 0x22 and red 0x11. One-bit masks are drawn through the first two
    // entries.
    EXPECT_EQ(picture.palette[0].red, 255);
    EXPECT_EQ(picture.palette[0].blue, 255);
    EXPECT_EQ((std::vector<int>{picture.palette[1].blue, picture.palette[1].green,
                                picture.palette[1].red}),
              (std::vector<int>{0x33, 0x22, 0x11}));
    EXPECT_EQ(picture.palette[2].red, 0);
    EXPECT_EQ(picture.destX, 5);
    EXPECT_EQ(picture.destHeight, 20);
    EXPECT_EQ(picture.hasAttachedText, 0);

    const PictureItem &withText = *page->items[1]->picture;
    EXPECT_EQ(withText.hasAttachedText, 1);
    // The characters are copied, so the recorded item does not depend on the caller's buffer,
    // which here is a local array.
    EXPECT_NE(withText.attachedText.chars, chars);
    EXPECT_STREQ(withText.attachedText.faceName, "Arial");
}

// ---- Paint mode ------------------------------------------------------------------------------

TEST_F(SurfaceTest, PaintModeRecordsNothingAndSetClipPaintsNothing) {
    paint(20, 20);
    Region region = Region::rectangle(0, 0, 5, 5);
    EXPECT_EQ(surface.setClip(&region), 0);
    EXPECT_EQ(surface.setClip(nullptr), 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(surface.canvasPixel(x, y), kWhite);
}

TEST_F(SurfaceTest, PaintsLinesAndPolygonsWithinTheClip) {
    paint(40, 40);
    const DmPoint line[] = {{2, 5}, {30, 5}};
    // Painting lines works without a graphics state.
    surface.drawLines(nullptr, nullptr, kRed, line, 2, 0, 1, 0);
    EXPECT_EQ(surface.canvasPixel(10, 5), kRed);
    EXPECT_EQ(surface.canvasPixel(10, 4), kWhite);
    EXPECT_EQ(surface.canvasPixel(31, 5), kWhite);  // flat end cap

    // A ring by the even-odd rule: the hole stays white. The clip cuts off the right part.
    const DmPoint ring[] = {{0, 10},  {30, 10}, {30, 40}, {0, 40},  {0, 10},
                            {10, 20}, {20, 20}, {20, 30}, {10, 30}, {10, 20}};
    Region clip = Region::rectangle(0, 0, 25, 40);
    // The inner square runs the same way round as the outer one, and the edges that join them
    // cancel out. Pixel (15, 25) is thus enclosed twice: an even count, left white by the even-odd
    // rule, but not zero, so the winding rule fills it. The clip's right edge is exclusive: 24 is
    // painted, 25 would not be.
    surface.fillPolygon(&state, &clip, kBlue, ring, 10, 0, 0);
    EXPECT_EQ(surface.canvasPixel(5, 15), kBlue);
    EXPECT_EQ(surface.canvasPixel(15, 25), kWhite);  // hole
    EXPECT_EQ(surface.canvasPixel(24, 15), kBlue);
    EXPECT_EQ(surface.canvasPixel(27, 15), kWhite);  // outside the clip
    EXPECT_EQ(surface.callClip(), nullptr);          // cleared after the call

    // Winding rule fills the hole too.
    surface.fillPolygon(&state, nullptr, kRed, ring, 10, 0, 1);
    EXPECT_EQ(surface.canvasPixel(15, 25), kRed);

    // An empty clip region paints nothing.
    Region empty;
    // An empty region and a null one are opposites: the first lets nothing through, the second
    // does not clip. The red pixel is from the first line, as the ring begins only at y = 10.
    surface.drawLines(nullptr, &empty, kBlue, line, 2, 0, 3, 0);
    EXPECT_EQ(surface.canvasPixel(10, 5), kRed);
}

TEST_F(SurfaceTest, PaintedImagesStretchNearestAndKeepWhiteTransparent) {
    paint(10, 10);
    // On a blue ground, a white pixel that is skipped can be told from one that is painted.
    surface.fillCanvasRect(kBlue, {0, 0, 10, 10});
    // 2 x 2 pixels at 32 bits, bottom row first: bottom (white, red), top (250-blue white, green).
    const uint8_t pixels[] = {255, 255, 255, 0, 0, 0,   255, 0,  //
                              250, 255, 255, 0, 0, 255, 0,   0};
    Region clip = Region::rectangle(0, 0, 10, 7);
    // The image covers x 2 to 5 and y 2 to 7. Columns 2 and 3 show the left source pixel, rows 2
    // to 4 the upper one, so (4, 4) is green and (5, 6) red. Only exact white is transparent: one
    // with blue at 250 is painted. The clip ends before y = 7 and cuts off the last row.
    surface.putImage(0, &clip, 32, 0, pixels, 2, 2, 2, 2, 4, 6, nullptr);
    // Each source pixel becomes 2 x 3 canvas pixels; the top rows come from the last stored row.
    EXPECT_EQ(surface.canvasPixel(2, 2), 0xFAFFFFu);  // (255, 255, 250) paints
    EXPECT_EQ(surface.canvasPixel(4, 4), 0x00FF00u);
    EXPECT_EQ(surface.canvasPixel(2, 5), kBlue);  // pure white leaves the canvas
    EXPECT_EQ(surface.canvasPixel(5, 6), kRed);
    EXPECT_EQ(surface.canvasPixel(5, 7), kBlue);  // below the clip
    EXPECT_EQ(surface.canvasPixel(1, 2), kBlue);  // left of the destination

    // One-bit masks use the colour table: 0 white (transparent), 1 the colour.
    const uint8_t mask[] = {0x80, 0, 0, 0};
    // The highest bit is the leftmost pixel, so 0x80 gives a set pixel and then a clear one. Even
    // this row of two bits is padded to four bytes.
    surface.putImage(0, nullptr, 1, kRed, mask, 2, 1, 0, 0, 2, 1, nullptr);
    EXPECT_EQ(surface.canvasPixel(0, 0), kRed);
    EXPECT_EQ(surface.canvasPixel(1, 0), kBlue);

    // Far outside the canvas: nothing, and no overflow on the way.
    surface.putImage(0, nullptr, 32, 0, pixels, 2, 2, INT32_MAX - 1, INT32_MIN, INT32_MAX,
                     INT32_MAX, nullptr);
}

TEST_F(SurfaceTest, CanvasCreationRefusesBadSizesAndBitCounts) {
    // A canvas of 2^20 by 2^20 has 2^40 pixels, a product that would wrap to zero in 32 bits. The
    // last two rows straddle the limit on pixels: 4096 x 8192 is accepted, one column more is
    // refused.
    const struct {
        int32_t width, height, bits, result;
    } cases[] = {{0, 10, 24, 0},
                 {10, 0, 24, 0},
                 {-1, 10, 24, 0},
                 {10, 10, 2, 0},
                 {10, 10, 1, 1},
                 {10, 10, 4, 1},
                 {10, 10, 8, 1},
                 {10, 10, 16, 1},
                 {10, 10, 24, 1},
                 {10, 10, 32, 1},
                 {1 << 20, 1 << 20, 24, 0},
                 // The bounds: a side of at most kMaxCanvasSide, at most kMaxCanvasPixels pixels.
                 {kMaxCanvasSide, 1, 24, 1},
                 {kMaxCanvasSide + 1, 1, 24, 0},
                 {1 << 12, 1 << 13, 24, 1},
                 {(1 << 12) + 1, 1 << 13, 24, 0}};
    // The cases run on one surface without a release in between, so each successful call also has
    // to replace the canvas before it.
    for (const auto &c : cases)
        EXPECT_EQ(surface.createCanvas(c.width, c.height, c.bits), c.result)
            << c.width << "x" << c.height << "@" << c.bits;
    // Without a canvas the surface still answers: an empty rectangle, 0 from a fill and a null
    // block, which callers of canvasAsPackedDib() must check for.
    surface.releaseCanvas();
    EXPECT_EQ(surface.canvasRect(), RegionRect{});
    EXPECT_EQ(surface.fillCanvasRect(kWhite, {0, 0, 5, 5}), 0);
    EXPECT_EQ(surface.canvasAsPackedDib(), nullptr);
}

TEST_F(SurfaceTest, PackedCanvasIsBottomUpAndPadded) {
    paint(3, 2);  // 9 bytes of pixels per row, padded to 12
    const DmPoint dot[] = {{0, 0}, {1, 0}};
    // A line leaves out its end point, so from (0, 0) to (1, 0) it colours one pixel.
    surface.drawLines(nullptr, nullptr, 0x030201, dot, 2, 0, 1, 0);  // top-left pixel
    MemoryBlock *block = surface.canvasAsPackedDib();
    ASSERT_NE(block, nullptr);
    // The header takes 40 bytes and the two padded rows 12 each, 64 in all.
    ASSERT_EQ(memoryBlockSize(block), 40u + 24u);
    const auto *bytes = static_cast<const uint8_t *>(lockMemoryBlock(block));
    DmBitmapInfoHeader header;
    // Copying the header out avoids reading a struct through a byte pointer.
    std::memcpy(&header, bytes, sizeof header);
    EXPECT_EQ(header.size, 40u);
    EXPECT_EQ(header.width, 3);
    EXPECT_EQ(header.height, 2);
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.bitCount, 24);
    EXPECT_EQ(header.compression, 0u);
    EXPECT_EQ(header.sizeImage, 24u);
    EXPECT_EQ(header.xPelsPerMeter, kCanvasPixelsPerMetre);
    const std::vector<uint8_t> rows(bytes + 40, bytes + 64);
    // The canvas's last row comes first. The colour 0x030201 is stored from blue to red as 3, 2,
    // 1, and each row ends in three zero bytes of padding.
    const std::vector<uint8_t> expected = {
        255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0,  // bottom row
        3,   2,   1,   255, 255, 255, 255, 255, 255, 0, 0, 0,  // top row: blue, green, red
    };
    EXPECT_EQ(rows, expected);
    unlockMemoryBlock(block);
    freeMemoryBlock(block);
}

// Up to 8 bits a colour table of 4-byte entries follows the header: 2, 16 or 256 of them make 8,
// 64 or 1024 bytes. At 16 and 32 bits three 4-byte masks take its place, 12 bytes, which
// compression 3 announces.
TEST_F(SurfaceTest, PackedCanvasAtOtherBitCountsCarriesMasksOrTable) {
    const struct {
        int32_t bits;
        size_t extra;  // masks or colour table after the header
        uint32_t compression;
    } cases[] = {{1, 8, 0}, {4, 64, 0}, {8, 1024, 0}, {16, 12, 3}, {32, 12, 3}};
    for (const auto &c : cases) {
        ASSERT_EQ(surface.createCanvas(5, 3, c.bits), 1);
        surface.fillCanvasRect(kWhite, surface.canvasRect());
        // Rounds the bits of a row of 5 pixels up to whole groups of 32: at 8 bits, 40 bits need
        // two groups, 8 bytes; at 16 bits, 80 need three, 12 bytes.
        const size_t rowBytes = (size_t(c.bits) * 5 + 31) / 32 * 4;
        MemoryBlock *block = surface.canvasAsPackedDib();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(memoryBlockSize(block), 40 + c.extra + 3 * rowBytes) << c.bits;
        DmBitmapInfoHeader header;
        std::memcpy(&header, lockMemoryBlock(block), sizeof header);
        EXPECT_EQ(header.compression, c.compression);
        EXPECT_EQ(header.sizeImage, 3 * rowBytes);
        unlockMemoryBlock(block);
        freeMemoryBlock(block);
    }
}

// Locks are counted: after two of them, the first unlock returns true because one is left, and the
// second returns false because none is. False therefore also is the normal answer to the last
// unlock and does not signal an error.
TEST(MemoryBlock, LockCountsAndRefusesNull) {
    MemoryBlock *block = allocateMemoryBlock(16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memoryBlockSize(block), 16u);
    void *first = lockMemoryBlock(block);
    EXPECT_EQ(lockMemoryBlock(block), first);
    EXPECT_TRUE(unlockMemoryBlock(block));
    EXPECT_FALSE(unlockMemoryBlock(block));
    EXPECT_FALSE(unlockMemoryBlock(block));  // not locked
    freeMemoryBlock(block);
    // Null is accepted throughout: locking gives null, the size is 0 and freeing does nothing.
    EXPECT_EQ(lockMemoryBlock(nullptr), nullptr);
    EXPECT_EQ(memoryBlockSize(nullptr), 0u);
    freeMemoryBlock(nullptr);
}

}  // namespace
}  // namespace docmint
