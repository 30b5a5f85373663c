#include "model/region.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace docmint {
namespace {

constexpr RegionRect kWide{-10000, -10000, 10000, 10000};

Region polygon(std::vector<DmPoint> points, FillRule rule, RegionRect limit = kWide) {
    return Region::polygon(points.data(), points.size(), rule, limit);
}

TEST(Region, RectanglesUniteAndIntersectAsBands) {
    Region a = Region::rectangle(0, 0, 10, 10);
    a.unite(Region::rectangle(5, 5, 20, 15));
    EXPECT_EQ(a.rectangles(),
              (std::vector<RegionRect>{{0, 0, 10, 5}, {0, 5, 20, 10}, {5, 10, 20, 15}}));
    EXPECT_EQ(a.bounds(), (RegionRect{0, 0, 20, 15}));

    Region copy = a;
    copy.intersect(Region::rectangle(8, 0, 30, 7));
    EXPECT_EQ(copy.rectangles(), (std::vector<RegionRect>{{8, 0, 10, 5}, {8, 5, 20, 7}}));
    EXPECT_EQ(a.rectangleCount(), 3u);  // the copy is independent

    Region disjoint = Region::rectangle(0, 0, 5, 5);
    disjoint.intersect(Region::rectangle(5, 5, 9, 9));
    EXPECT_TRUE(disjoint.isEmpty());
    EXPECT_EQ(disjoint.bounds(), RegionRect{});
    EXPECT_TRUE(Region::rectangle(3, 3, 3, 9).isEmpty());
}

TEST(Region, ContainsRectOnlyWhenEveryPixelBelongs) {
    Region l = Region::rectangle(0, 0, 10, 10);
    l.unite(Region::rectangle(0, 10, 5, 20));  // an L: the lower band is half as wide
    EXPECT_TRUE(l.containsRect({0, 0, 10, 10}));
    EXPECT_TRUE(l.containsRect({0, 5, 5, 20}));  // across both bands
    EXPECT_FALSE(l.containsRect({0, 5, 6, 20}));
    EXPECT_FALSE(l.containsRect({-1, 0, 10, 10}));
    EXPECT_FALSE(l.containsRect({2, 2, 2, 5}));  // empty
    EXPECT_FALSE(Region().containsRect({0, 0, 1, 1}));
}

TEST(Region, RegionDataBytes) {
    Region region = Region::rectangle(1, 2, 4, 3);
    region.unite(Region::rectangle(-1, 5, 2, 6));
    const std::vector<uint8_t> expected = {
        32,   0,    0,    0,    1, 0, 0, 0, 2, 0, 0, 0, 32, 0, 0, 0,  // size, type, count, bytes
        0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 4, 0, 0, 0, 6,  0, 0, 0,  // bounds -1, 2, 4, 6
        1,    0,    0,    0,    2, 0, 0, 0, 4, 0, 0, 0, 3,  0, 0, 0,
        0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 2, 0, 0, 0, 6,  0, 0, 0,
    };
    EXPECT_EQ(region.toRegionData(), expected);

    std::vector<uint8_t> empty(32, 0);
    empty[0] = 32, empty[4] = 1;
    EXPECT_EQ(Region().toRegionData(), empty);
}

TEST(Region, PolygonSamplesPixelCentres) {
    EXPECT_EQ(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, FillRule::NonZero),
              Region::rectangle(0, 0, 10, 10));
    // A right triangle: row y holds the pixels whose centre lies strictly left of the
    // hypotenuse x = y, a centre on the edge itself being outside.
    Region triangle = polygon({{0, 0}, {8, 8}, {0, 8}}, FillRule::EvenOdd);
    EXPECT_FALSE(triangle.contains(0, 0));
    for (int y = 1; y < 8; ++y) {
        EXPECT_TRUE(triangle.contains(y - 1, y)) << y;
        EXPECT_FALSE(triangle.contains(y, y)) << y;
    }
    EXPECT_FALSE(triangle.contains(0, 8));
}

TEST(Region, FillRulesDifferOnOverlaps) {
    // A pentagram: its centre is wound twice.
    const std::vector<DmPoint> star = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    EXPECT_TRUE(polygon(star, FillRule::NonZero).contains(50, 50));
    EXPECT_FALSE(polygon(star, FillRule::EvenOdd).contains(50, 50));
    EXPECT_TRUE(polygon(star, FillRule::EvenOdd).contains(50, 10));  // a tip, wound once

    // A rectangle inside a rectangle, both clockwise, as one polygon joined at the corner.
    const std::vector<DmPoint> nested = {{0, 0},   {100, 0}, {100, 100}, {0, 100}, {0, 0},
                                         {20, 20}, {80, 20}, {80, 80},   {20, 80}, {20, 20}};
    EXPECT_EQ(polygon(nested, FillRule::NonZero), Region::rectangle(0, 0, 100, 100));
    Region ring = Region::rectangle(0, 0, 100, 100);
    Region hole = Region::rectangle(20, 20, 80, 80);
    pixman_region32_t difference;
    pixman_region32_init(&difference);
    pixman_region32_subtract(&difference, const_cast<pixman_region32_t *>(ring.raw()),
                             const_cast<pixman_region32_t *>(hole.raw()));
    Region evenOdd = polygon(nested, FillRule::EvenOdd);
    EXPECT_TRUE(pixman_region32_equal(&difference, const_cast<pixman_region32_t *>(evenOdd.raw())));
    pixman_region32_fini(&difference);
}

TEST(Region, DegenerateAndHugeInputStayBounded) {
    EXPECT_TRUE(polygon({}, FillRule::NonZero).isEmpty());
    EXPECT_TRUE(polygon({{1, 1}, {50, 50}}, FillRule::NonZero).isEmpty());
    EXPECT_TRUE(polygon({{0, 0}, {10, 10}, {20, 20}}, FillRule::NonZero).isEmpty());
    EXPECT_TRUE(polygon({{0, 5}, {10, 5}, {20, 5}}, FillRule::NonZero).isEmpty());

    // Vertices at the ends of the integer range: only the limit's rows are scanned.
    const RegionRect limit{-1224, -1584, 1224, 1584};
    Region huge =
        polygon({{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}},
                FillRule::NonZero, limit);
    EXPECT_EQ(huge, Region::rectangle(limit.left, limit.top, limit.right, limit.bottom));
    EXPECT_TRUE(polygon({{0, 0}, {10, 0}, {10, 10}}, FillRule::NonZero, RegionRect{}).isEmpty());

    // Rows that only vertical edges cross repeat the row above and are not scanned one by one:
    // a rectangle two billion rows tall within an unbounded limit converts at once.
    const RegionRect everything{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    EXPECT_EQ(polygon({{0, -1000000000}, {10, -1000000000}, {10, 1000000000}, {0, 1000000000}},
                      FillRule::NonZero, everything),
              Region::rectangle(0, -1000000000, 10, 1000000000));
    // Two tall rectangles side by side with a gap, given as one outline through a zero-width
    // bridge: the bands change only where edges start or end.
    Region twin = polygon({{0, 0},
                           {10, 0},
                           {10, 1 << 30},
                           {20, 1 << 30},
                           {20, 0},
                           {30, 0},
                           {30, (1 << 30) + 5},
                           {0, (1 << 30) + 5}},
                          FillRule::NonZero, everything);
    EXPECT_EQ(twin.rectangleCount(), 3u);
    EXPECT_TRUE(twin.contains(5, 1 << 29));
    EXPECT_FALSE(twin.contains(15, 1 << 29));
    EXPECT_TRUE(twin.contains(15, (1 << 30) + 2));
}

TEST(Region, UnionOfManyIsTheUnionOneByOne) {
    // Overlapping, touching and disjoint rectangles, in numbers odd and even.
    for (size_t count : {0u, 1u, 2u, 3u, 7u, 64u, 1001u}) {
        std::vector<Region> parts;
        Region oneByOne;
        for (size_t i = 0; i < count; ++i) {
            const auto x = static_cast<int32_t>(i * 37 % 101),
                       y = static_cast<int32_t>(i * 13 % 59);
            Region part = Region::rectangle(x, y, x + 1 + static_cast<int32_t>(i % 9), y + 5);
            oneByOne.unite(part);
            parts.push_back(std::move(part));
        }
        EXPECT_EQ(Region::unionOf(std::move(parts)), oneByOne) << count;
    }
}

}  // namespace
}  // namespace docmint
