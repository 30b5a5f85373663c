// Regions: sets of pixels of the page bitmap, kept as y-x banded rectangle lists (pixman). The
// rendering device builds its clip regions from rectangles and filled paths; the capture surface
// reads them back as rectangle lists to restrict painting and to record clip changes.
#pragma once

#include "docmint/pdflib.h"

#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace docmint {

// A rectangle of pixels; right and bottom are exclusive.
struct RegionRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const RegionRect &, const RegionRect &) = default;
};

enum class FillRule {
    EvenOdd,  // a pixel is inside when a ray from it crosses the outline an odd number of times
    NonZero,  // a pixel is inside when the outline winds around it a non-zero number of times
};

class Region {
public:
    Region();  // empty
    ~Region();
    Region(const Region &other);
    Region &operator=(const Region &other);
    Region(Region &&other) noexcept;
    Region &operator=(Region &&other) noexcept;

    // The pixels (x, y) with left <= x < right and top <= y < bottom; empty when either side is
    // not positive.
    static Region rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // The interior of the closed polygon through the points under the rule. A pixel belongs to
    // it when its centre (x + 0.5, y + 0.5) is inside. Only pixels within `limit` are computed,
    // which bounds the work for far-flung points; the result never reaches beyond it.
    static Region polygon(const DmPoint *points, size_t count, FillRule rule,
                          const RegionRect &limit);

    void intersect(const Region &other);
    void unite(const Region &other);
    // The union of many regions, merged in pairs (so n regions of a few rectangles each cost
    // about n log n, where uniting them one by one would cost n²).
    static Region unionOf(std::vector<Region> regions);

    bool isEmpty() const;
    bool contains(int32_t x, int32_t y) const;
    // Whether every pixel of the rectangle belongs to the region; false for an empty rectangle.
    bool containsRect(const RegionRect &rect) const;
    // Smallest rectangle around the region; all zero when empty.
    RegionRect bounds() const;
    // The rectangles top to bottom, left to right within a band; none overlap.
    std::vector<RegionRect> rectangles() const;
    size_t rectangleCount() const;

    // The region in the classic region-data byte layout (see ClipItem in the public header):
    // a 32-byte little-endian header followed by 16 bytes per rectangle.
    std::vector<uint8_t> toRegionData() const;
    // The same without a vector: its byte count, and the bytes written to `out`, which has room
    // for regionDataSize() of them.
    size_t regionDataSize() const;
    void writeRegionData(uint8_t *out) const;

    friend bool operator==(const Region &a, const Region &b);

    const pixman_region32_t *raw() const { return &region_; }

private:
    pixman_region32_t region_;
};

}  // namespace docmint
