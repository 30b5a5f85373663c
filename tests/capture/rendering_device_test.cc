/*
 * Feeds small content streams through the rendering device and checks the lines, polygons and
 * clips it records, or the pixels it paints. Most tests go from onePagePdf through capturePage to
 * contentItems, whose counts leave out the clip items that even an empty page records. Others
 * drive the device directly, compare SubpathGroups with a plain scan, or read the canvas after
 * displayFirstPage. Prefixing content with kFlip makes expected device coordinates equal the
 * numbers in the path.
 */
#include "capture_harness.h"
#include "capture/subpath_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <ostream>
#include <vector>

// Device points compare and print by value (found by argument lookup in the global namespace).
static bool operator==(const DmPoint &a, const DmPoint &b) { return a.x == b.x && a.y == b.y; }
// Without a printer gtest shows a failed comparison of points as raw bytes.
static void PrintTo(const DmPoint &p, std::ostream *out) {
    *out << "(" << p.x << ", " << p.y << ")";
}

namespace docmint {
namespace {

using test::capturePage;
using test::onePagePdf;

// Device space equals user space after this: the page is 792 high and drawn upside down.
constexpr const char *kFlip = "1 0 0 -1 0 792 cm ";

// The item must be a polygon; the kind is not checked here. The points are copied, so the result
// may outlive the page.
std::vector<DmPoint> polygonPoints(const PageItem &item) {
    return {item.polygon->points, item.polygon->points + item.polygon->pointCount};
}

// Gives two points per line, so a joint between connected segments appears twice. An item of
// another kind fails the test and is skipped, since it has no line to read.
std::vector<DmPoint> linePoints(const std::vector<const PageItem *> &items) {
    std::vector<DmPoint> out;
    for (const PageItem *item : items) {
        EXPECT_EQ(item->kind, ITEM_LINE);
        if (item->kind != ITEM_LINE) continue;
        out.push_back({item->line->x1, item->line->y1});
        out.push_back({item->line->x2, item->line->y2});
    }
    return out;
}

// The region data has a 32-byte header with the rectangle count at byte 8, then 16 bytes per
// rectangle, so the third one starts at byte 64. memcpy reads them whatever the alignment. An item
// without clip data gives an empty list.
std::vector<RegionRect> clipRects(const PageItem &item) {
    EXPECT_EQ(item.kind, ITEM_CLIP);
    std::vector<RegionRect> rects;
    if (item.clip == nullptr) return rects;
    const uint8_t *data = item.clip->regionData;
    uint32_t count;
    std::memcpy(&count, data + 8, 4);
    for (uint32_t i = 0; i < count; ++i) {
        RegionRect r;
        std::memcpy(&r, data + 32 + 16 * i, 16);
        rects.push_back(r);
    }
    return rects;
}

TEST(RenderingDevice, PageStartsWithThePageRectangleClip) {
    test::WhiteCanvasDevice device;
    auto page = capturePage(onePagePdf(""), device);
    ASSERT_NE(page, nullptr);
    // The page rectangle, then the save and restore the engine makes around the content.
    ASSERT_EQ(page->itemCount, 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(clipRects(*page->items[i]), (std::vector<RegionRect>{{0, 0, 612, 792}}));
    // Record mode keeps no canvas.
    EXPECT_FALSE(device.surface().hasCanvas());
}

// The curve is not flattened: its start, two control points and end are joined by three straight
// lines.
TEST(RenderingDevice, StrokedCurveGivesItsControlPolygon) {
    auto page = capturePage(onePagePdf(std::string(kFlip) + "0 0 m 0 100 100 100 100 0 c S"));
    ASSERT_NE(page, nullptr);
    auto items = test::contentItems(*page);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(linePoints(items),
              (std::vector<DmPoint>{{0, 0}, {0, 100}, {0, 100}, {100, 100}, {100, 100}, {100, 0}}));
    EXPECT_EQ(items[0]->line->penWidth, 1);
    EXPECT_EQ(items[0]->line->penStyle, 0);
    EXPECT_EQ(items[0]->line->color, 0u);
}

TEST(RenderingDevice, FillGroupsOverlappingSubpaths) {
    struct Case {
        const char *path;
        std::vector<std::vector<DmPoint>> polygons;
        // Lines expected after filling: one per edge, the closing edge included, for a path of one
        // subpath, and 0 for several subpaths.
        size_t outlineSegments;
        // 2 goes with the nonzero rule of f, 1 with the even-odd rule of f*.
        int32_t fillMode;
    };
    // In the first case the outer rectangle gives 5 points, its first point is repeated as the
    // joint, and the inner one adds 5 more: 11 in one polygon. Separate polygons would fill the
    // inner area on their own instead of applying the fill rule to both outlines together.
    const Case cases[] = {
        // A rectangle inside a rectangle: one compound polygon joined through the first point.
        {"10 10 100 100 re 30 30 20 20 re f",
         {{{10, 10},
           {110, 10},
           {110, 110},
           {10, 110},
           {10, 10},
           {10, 10},
           {30, 30},
           {50, 30},
           {50, 50},
           {30, 50},
           {30, 30}}},
         0,
         2},
        // Disjoint rectangles: two polygons, no outline.
        {"10 10 20 20 re 100 100 20 20 re f*",
         {{{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}},
          {{100, 100}, {120, 100}, {120, 120}, {100, 120}, {100, 100}}},
         0,
         1},
        // One closed subpath: the polygon and its outline of width 1.
        {"10 10 20 20 re f", {{{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}}}, 4, 2},
        // An open triangle is closed by its first point.
        {"0 0 m 10 0 l 5 5 l f", {{{0, 0}, {10, 0}, {5, 5}, {0, 0}}}, 3, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        auto page = capturePage(onePagePdf(std::string(kFlip) + c.path));
        ASSERT_NE(page, nullptr);
        auto items = test::contentItems(*page);
        std::vector<std::vector<DmPoint>> polygons;
        std::vector<const PageItem *> lines;
        for (const PageItem *item : items) {
            if (item->kind == ITEM_POLYGON) {
                polygons.push_back(polygonPoints(*item));
                EXPECT_EQ(item->polygon->fillMode, c.fillMode);
            } else {
                lines.push_back(item);
            }
        }
        EXPECT_EQ(polygons, c.polygons);
        ASSERT_EQ(lines.size(), c.outlineSegments);
        for (const PageItem *line : lines) EXPECT_EQ(line->line->penWidth, 1);
        // The outline starts where the first polygon starts.
        if (!lines.empty()) {
            EXPECT_EQ(linePoints(lines).front(), c.polygons[0][0]);
        }
    }
}

TEST(RenderingDevice, SaveClipRestoreRecordsThreeClipChanges) {
    auto page = capturePage(
        onePagePdf(std::string(kFlip) + "q 10 10 50 50 re 100 100 10 10 re W n Q 0 0 m 5 5 l S"));
    ASSERT_NE(page, nullptr);
    auto items = test::contentItems(*page);
    ASSERT_EQ(items.size(), 4u);
    // Right and bottom are exclusive: a rectangle of 50 at 10 is listed as 10 to 60.
    const std::vector<RegionRect> full{{0, 0, 612, 792}};
    EXPECT_EQ(clipRects(*items[0]), full);  // the copy made by q
    // W keeps both disjoint rectangles.
    EXPECT_EQ(clipRects(*items[1]),
              (std::vector<RegionRect>{{10, 10, 60, 60}, {100, 100, 110, 110}}));
    EXPECT_EQ(clipRects(*items[2]), full);  // restored by Q
    EXPECT_EQ(items[3]->kind, ITEM_LINE);
}

// A saved region takes 32 + 4,000 x 16 = 64,032 bytes, so 64 MiB hold 1,048 of them, and the last
// of the 1,100 saves must fall back to the bounds.
TEST(RenderingDevice, StatesSavedPastTheBudgetRestoreTheClipsBounds) {
    // A clip of 4,000 small squares (64 KB when saved) saved 1,100 times passes the 64 MiB the
    // saved regions may hold: the innermost saves keep the bounding rectangle, the outer ones the
    // region itself.
    std::string content = std::string(kFlip) + "q ";
    // Squares of 7 at steps of 10 and 11 do not touch, so the region cannot merge them and keeps
    // 4,000 rectangles.
    for (int i = 0; i < 4000; ++i)
        content +=
            std::to_string((i % 60) * 10) + " " + std::to_string((i / 60) * 11) + " 7 7 re\n";
    content += "W n\n";
    constexpr int kDepth = 1100;
    for (int i = 0; i < kDepth; ++i) content += "q\n";
    for (int i = 0; i < kDepth; ++i) content += "Q\n";
    auto page = capturePage(onePagePdf(content + "Q"));
    ASSERT_NE(page, nullptr);
    auto items = test::contentItems(*page);
    ASSERT_EQ(items.size(), size_t{3 + 2 * kDepth});  // q, W, the saves, the restores, Q
    const std::vector<RegionRect> squares = clipRects(*items[1]);
    ASSERT_EQ(squares.size(), 4000u);
    // The last column starts at 59 x 10 = 590 and the last row at 66 x 11 = 726; adding 7 gives
    // 597 and 733.
    const std::vector<RegionRect> bounds{{0, 0, 597, 733}};
    // Item 0 is q and item 1 is W; the saves fill 2 to 1 + kDepth, so the first Q, which undoes
    // the innermost save, is at 2 + kDepth.
    EXPECT_EQ(clipRects(*items[2 + kDepth]), bounds);       // the innermost restore
    EXPECT_EQ(clipRects(*items[1 + 2 * kDepth]), squares);  // the outermost restore
    EXPECT_EQ(clipRects(*items[2 + 2 * kDepth]), (std::vector<RegionRect>{{0, 0, 612, 792}}));
}

// The device is driven by hand, without a document. The attached page object would receive a clip
// item if the unmatched restore recorded one.
TEST(RenderingDevice, RestoreWithoutSaveChangesNothing) {
    ScopedPageObject page(createPageObject());
    test::WhiteCanvasDevice device;
    device.surface().setCurrentPageObject(page.get());
    device.restoreState(nullptr);
    device.surface().setCurrentPageObject(nullptr);
    EXPECT_EQ(page->itemCount, 0);
    EXPECT_TRUE(device.currentClip().isEmpty());
}

TEST(RenderingDevice, ColoursAndWidthsReachTheSurface) {
    struct Case {
        const char *content;
        DmColor color;
        int32_t penWidth;
        int32_t penStyle;
    };
    // Colours are 0x00BBGGRR, and 0.5 becomes 0x7F because 127.5 is cut. Widths are scaled by the
    // matrix and rounded, with a minimum of 1: 0 and 0.4 give 1, 2.5 gives 3, and 2 under a scale
    // of 2 gives 4. A dash pattern sets pen style 1.
    const Case cases[] = {
        {"1 0.5 0 RG 0 0 m 10 10 l S", 0x00007FFF, 1, 0},
        {"0 0 1 RG 0 0 m 10 10 l S", 0x00FF0000, 1, 0},
        {"0.5 G 0 w 0 0 m 10 10 l S", 0x007F7F7F, 1, 0},
        {"0.4 w 0 0 m 10 10 l S", 0, 1, 0},
        {"2.5 w [3 1] 0 d 0 0 m 10 10 l S", 0, 3, 1},
        {"2 0 0 2 0 0 cm 2 w 0 0 m 10 10 l S", 0, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        auto page = capturePage(onePagePdf(c.content));
        ASSERT_NE(page, nullptr);
        auto items = test::contentItems(*page);
        ASSERT_EQ(items.size(), 1u);
        const LineItem &line = *items[0]->line;
        EXPECT_EQ(line.color, c.color);
        EXPECT_EQ(line.penWidth, c.penWidth);
        EXPECT_EQ(line.penStyle, c.penStyle);
    }

    auto filled = capturePage(onePagePdf("0 0 1 rg 10 10 20 20 re f"));
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(test::contentItems(*filled).at(0)->polygon->color, 0x00FF0000u);
}

// The range runs from minus one page size to twice it: -612 to 1224 across and -792 to 1584 down.
// x and y are clamped separately, so (-700, 2000) becomes (-612, 1584) and a clamped line may
// change its slope.
TEST(RenderingDevice, FarPointsAreClampedToTwiceThePage) {
    auto page = capturePage(
        onePagePdf(std::string(kFlip) + "0 10 m 5000 10 l -700 2000 l -5000 -5000 l S"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(linePoints(test::contentItems(*page)),
              (std::vector<DmPoint>{
                  {0, 10}, {1224, 10}, {1224, 10}, {-612, 1584}, {-612, 1584}, {-612, -792}}));
}

TEST(RenderingDevice, BadLineStylesAreReportedIntoTheDiscardedChannel) {
    // Static so that lambdas without captures can reach it; it therefore has to be emptied at the
    // start.
    static std::vector<std::string> seen;
    seen.clear();
    setEngineDiagnosticObserver([](int, const char *message) { seen.push_back(message); });
    auto page = capturePage(onePagePdf("7 J 5 j 0 0 m 10 10 l S"));
    setEngineDiagnosticObserver(nullptr);
    ASSERT_NE(page, nullptr);
    auto has = [](const std::string &text) {
        return std::find(seen.begin(), seen.end(), text) != seen.end();
    };
    EXPECT_TRUE(has("Bad line cap style (7)"));
    EXPECT_TRUE(has("Bad line join style (5)"));
    EXPECT_EQ(test::contentItems(*page).size(), 1u);  // the line is drawn all the same
}

// Two BDC are followed by four EMC, so the last two have nothing to close, and the page must still
// be captured.
TEST(RenderingDevice, MarkedContentEndsNeverUnderflow) {
    auto page = capturePage(onePagePdf("/P <</MCID 0>> BDC /Span /Props BDC EMC EMC EMC EMC"));
    EXPECT_NE(page, nullptr);
}

TEST(RenderingDevice, GarbageContentNeverCrashesAndDropsBadItems) {
    const std::string inf(400, '9');  // overflows to infinity in the engine's number parser
    // The strings cover unbalanced q and Q, a matrix that collapses everything to a point,
    // infinite scale and offset, coordinates beyond 32 bits, empty subpaths, bad dashes and
    // styles, a broken inline image and operators short of operands.
    const std::string contents[] = {
        "foo bar 1 2 3 baz q q q Q Q Q Q Q Q 0 0 m 10 10 l S",
        "0 0 0 0 0 0 cm 0 0 m 10 10 l S 0 0 10 10 re f 0 0 10 10 re W n",
        inf + " 0 0 " + inf + " 0 0 cm 0 0 m 10 10 l S 0 0 10 10 re f 0 0 10 10 re W n",
        "1 0 0 1 " + inf + " 0 cm 0 0 m 10 10 l S",
        "99999999999 99999999999 m -99999999999 99999999999 l 5 -99999999999 l h f S W n",
        "q 0 0 m h W n q 1 1 m 1 1 l S Q Q Q",
        "0 0 m 10 10 20 20 c 30 30 v 40 40 y f",
        "[] 0 d [-1 0] 0 d -1 w -5 J -9 j 0 0 m 10 0 l S",
        "BT ET BI /W 1 /H 1 /BPC 8 /CS /G ID \xff EI Do sh",
        "10 10 re W q",
    };
    for (const std::string &content : contents) {
        SCOPED_TRACE(content);
        auto page = capturePage(onePagePdf(content));
        ASSERT_NE(page, nullptr);
        // The page's own clip is recorded whatever the content does, so one item is the least to
        // expect.
        ASSERT_GE(page->itemCount, 1);
        for (int32_t i = 0; i < page->itemCount; ++i) {
            const PageItem &item = *page->items[i];
            if (item.kind == ITEM_LINE) {
                // The same limits as for far points: an infinite or overflowing coordinate must be
                // clamped or its item dropped.
                for (int32_t v : {item.line->x1, item.line->x2})
                    EXPECT_TRUE(v >= -612 && v <= 1224);
                for (int32_t v : {item.line->y1, item.line->y2})
                    EXPECT_TRUE(v >= -792 && v <= 1584);
            }
            if (item.kind == ITEM_POLYGON) {
                for (int32_t p = 0; p < item.polygon->pointCount; ++p)
                    EXPECT_TRUE(item.polygon->points[p].x >= -612 &&
                                item.polygon->points[p].x <= 1224);
            }
        }
    }
}

TEST(RenderingDevice, LargePathsConvertBeyondTheBuffers) {
    // 40 disjoint squares (more subpaths than the run buffer) of 5 points (more points than the
    // point buffer in fill mode), then one long polyline.
    std::string content = kFlip;
    // Squares 10 wide at steps of 15 leave gaps, so none are grouped; having several subpaths, the
    // fill adds no outline to the 40 polygons.
    for (int i = 0; i < 40; ++i) content += std::to_string(i * 15) + " 0 10 10 re ";
    content += "f 0 0 m ";
    for (int i = 1; i <= 600; ++i)
        content += std::to_string(i) + " " + std::to_string(i % 7) + " l ";
    content += "S";
    auto page = capturePage(onePagePdf(content));
    ASSERT_NE(page, nullptr);
    auto items = test::contentItems(*page);
    // 40 polygons come first, then the polyline's 600 segments, so the indices below rely on paint
    // order.
    ASSERT_EQ(items.size(), 40u + 600u);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(items[i]->kind, ITEM_POLYGON);
        EXPECT_EQ(items[i]->polygon->pointCount, 5);
        EXPECT_EQ(items[i]->polygon->points[0].x, i * 15);
    }
    EXPECT_EQ(items.back()->line->x2, 600);
    EXPECT_EQ(items.back()->line->y2, 600 % 7);
}

// Groups found by the plain scan the tree stands in for: from the group's first subpath, every
// subpath up to the first later one whose box overlaps the group's joins it.
std::vector<int32_t> scannedGroupEnds(const std::vector<SubpathBox> &boxes) {
    // The comparisons are strict, so boxes that share just an edge do not overlap.
    auto overlaps = [](const SubpathBox &a, const SubpathBox &b) {
        return a.xMax > b.xMin && a.xMin < b.xMax && a.yMax > b.yMin && a.yMin < b.yMax;
    };
    std::vector<int32_t> ends;
    const auto count = static_cast<int32_t>(boxes.size());
    for (int32_t r = 0; r < count;) {
        SubpathBox group = boxes[r];
        int32_t next = r + 1;
        // Each hit can enlarge the group's box, so the scan starts again behind it until no later
        // box overlaps.
        for (;;) {
            int32_t found = next;
            while (found < count && !overlaps(boxes[found], group)) ++found;
            if (found == count) break;
            // Takes in the boxes between as well, because a group is a continuous run: if box 2
            // overlaps box 0, box 1 joins them wherever it lies.
            for (; next <= found; ++next) {
                group = {
                    std::min(group.xMin, boxes[next].xMin), std::max(group.xMax, boxes[next].xMax),
                    std::min(group.yMin, boxes[next].yMin), std::max(group.yMax, boxes[next].yMax)};
            }
        }
        ends.push_back(next - 1);
        r = next;
    }
    return ends;
}

TEST(SubpathGroups, TreeFindsTheGroupsTheScanFinds) {
    // Boxes scattered at random (a fixed sequence), some empty, in paths below and above the
    // size from which the tree is used.
    uint32_t state = 12345;
    // A linear congruential generator with a fixed seed, so a failure repeats. The low eight bits
    // are dropped because they repeat with short periods; unsigned overflow is well defined.
    auto next = [&](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 8) % range);
    };
    for (int32_t count : {1, 2, 31, 32, 33, 100, 1000, 5000}) {
        // A small spread crowds the boxes into few large groups; a large one leaves many of them
        // alone.
        for (int32_t spread : {50, 400, 5000}) {
            std::vector<SubpathBox> boxes;
            for (int32_t i = 0; i < count; ++i) {
                if (next(20) == 0) {
                    boxes.push_back(kEmptySubpathBox);
                    continue;
                }
                const int32_t x = next(spread), y = next(spread);
                // Braces evaluate from left to right, so the random numbers are drawn in the same
                // order with every compiler.
                boxes.push_back({x, x + 1 + next(20), y, y + 1 + next(20)});
            }
            SubpathGroups groups(boxes.data(), count);
            std::vector<int32_t> ends;
            // groupEnd gives the last index of the group, inclusive, so the next group starts one
            // behind it.
            for (int32_t r = 0; r < count; r = ends.back() + 1) ends.push_back(groups.groupEnd(r));
            EXPECT_EQ(ends, scannedGroupEnds(boxes)) << count << " boxes over " << spread;
        }
    }
}

// Comparing each box with all later ones would take about five billion tests for this path.
TEST(RenderingDevice, HundredThousandDisjointSquaresFillAsManyPolygons) {
    // 100,000 squares in one path, 300 a row: each is its own polygon, in the path's order.
    std::string content = kFlip;
    content.reserve(2000000);
    for (int i = 0; i < 100000; ++i)
        content += std::to_string(i % 300 * 2) + " " + std::to_string(i / 300 * 2) + " 1 1 re\n";
    content += "f";
    auto page = capturePage(onePagePdf(content));
    ASSERT_NE(page, nullptr);
    auto items = test::contentItems(*page);
    ASSERT_EQ(items.size(), 100000u);
    // The samples sit at the ends of the path and at a row change: 299 is at (598, 0), 300 at (0,
    // 2), and 99999 at (198, 666).
    for (int i : {0, 1, 299, 300, 99999}) {
        ASSERT_EQ(items[i]->kind, ITEM_POLYGON) << i;
        EXPECT_EQ(items[i]->polygon->pointCount, 5) << i;
        EXPECT_EQ(items[i]->polygon->points[0].x, i % 300 * 2) << i;
        EXPECT_EQ(items[i]->polygon->points[0].y, i / 300 * 2) << i;
    }
}

TEST(RenderingDevice, ClipOfManySubpathsIsTheirUnion) {
    // 3,000 squares of 1 pixel, 2 pixels apart, as one clip: the clip is exactly those squares.
    std::string content = kFlip;
    for (int i = 0; i < 3000; ++i)
        content += std::to_string(i % 100 * 2) + " " + std::to_string(i / 100 * 2) + " 1 1 re\n";
    content += "W n";
    auto page = capturePage(onePagePdf(content));
    ASSERT_NE(page, nullptr);
    // Listed row by row and from left to right, the order the region keeps its rectangles in; the
    // comparison below depends on it.
    std::vector<RegionRect> expected;
    for (int i = 0; i < 3000; ++i) {
        const int32_t x = i % 100 * 2, y = i / 100 * 2;
        expected.push_back({x, y, x + 1, y + 1});
    }
    // One of the page's clip changes (the page rectangle, the save, this clip, the restore).
    std::vector<std::vector<RegionRect>> clips;
    for (int32_t i = 0; i < page->itemCount; ++i) {
        if (page->items[i]->kind == ITEM_CLIP) clips.push_back(clipRects(*page->items[i]));
    }
    EXPECT_NE(std::find(clips.begin(), clips.end(), expected), clips.end());
}

TEST(RenderingDevice, PaintModePaintsWithinTheClip) {
    test::WhiteCanvasDevice device;
    ASSERT_TRUE(test::displayFirstPage(
        onePagePdf(std::string(kFlip) + "q 0 0 306 792 re W n 0 0 1 rg 0 0 612 100 re f Q "
                                        "1 0 0 RG 4 w 0 200 m 612 200 l S"),
        device));
    const CaptureSurface &surface = device.surface();
    EXPECT_EQ(surface.canvasPixel(100, 50), 0xFF0000u);
    EXPECT_EQ(surface.canvasPixel(305, 50), 0xFF0000u);
    EXPECT_EQ(surface.canvasPixel(306, 50), 0xFFFFFFu);  // outside the clip
    EXPECT_EQ(surface.canvasPixel(500, 200), 0x0000FFu);
    EXPECT_EQ(surface.canvasPixel(500, 150), 0xFFFFFFu);
}

}  // namespace
}  // namespace docmint
