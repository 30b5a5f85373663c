#include "model/region.h"

#include "model/bytes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace docmint {

Region::Region() { pixman_region32_init(&region_); }

Region::~Region() { pixman_region32_fini(&region_); }

Region::Region(const Region &other) {
    pixman_region32_init(&region_);
    pixman_region32_copy(&region_, &other.region_);
}

Region &Region::operator=(const Region &other) {
    if (this != &other) pixman_region32_copy(&region_, &other.region_);
    return *this;
}

Region::Region(Region &&other) noexcept : Region() { std::swap(region_, other.region_); }

Region &Region::operator=(Region &&other) noexcept {
    std::swap(region_, other.region_);
    return *this;
}

Region Region::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Region region;
    if (right > left && bottom > top) {
        pixman_region32_fini(&region.region_);
        pixman_region32_init_rect(&region.region_, left, top,
                                  static_cast<uint32_t>(int64_t{right} - left),
                                  static_cast<uint32_t>(int64_t{bottom} - top));
    }
    return region;
}

namespace {

// One non-horizontal polygon edge. It crosses the centre line of every pixel row y with
// top <= y < bottom (integer vertices: the centre y + 0.5 lies in [top, bottom)).
struct Edge {
    int32_t top;
    int32_t bottom;
    double x0, y0;  // one end
    double slope;   // dx per dy
    int winding;    // +1 downwards, -1 upwards
};

struct Crossing {
    double x;
    int winding;
};

struct Span {
    int32_t begin;
    int32_t end;
    friend bool operator==(const Span &, const Span &) = default;
};

}  // namespace

// Scan conversion: for every pixel row, the edges that cross the row's centre line give the
// crossings, sorted by x; walking them with a winding count under the rule gives the inside
// spans, and a pixel belongs to a span when its centre does. Rows with identical spans merge into
// one band of rectangles. Edges enter and leave an active list sorted by their top row. Rows are
// visited only where spans can change: while no edge starts or ends and every active edge is
// vertical (or none is active), the rows below repeat the row above and are skipped. So the work
// is bounded by active edges times the rows within `limit` that slanted edges cross, and a tall
// rectangle costs as little as a short one.
Region Region::polygon(const DmPoint *points, size_t count, FillRule rule,
                       const RegionRect &limit) {
    Region region;
    if (points == nullptr || count < 3 || limit.right <= limit.left || limit.bottom <= limit.top)
        return region;

    std::vector<Edge> edges;
    edges.reserve(count);
    int32_t minY = std::numeric_limits<int32_t>::max();
    int32_t maxY = std::numeric_limits<int32_t>::min();
    for (size_t i = 0; i < count; ++i) {
        const DmPoint &a = points[i];
        const DmPoint &b = points[(i + 1) % count];
        if (a.y == b.y) continue;
        Edge edge;
        edge.winding = b.y > a.y ? 1 : -1;
        edge.top = std::min(a.y, b.y);
        edge.bottom = std::max(a.y, b.y);
        edge.x0 = a.x;
        edge.y0 = a.y;
        edge.slope = (double(b.x) - double(a.x)) / (double(b.y) - double(a.y));
        edges.push_back(edge);
        minY = std::min(minY, edge.top);
        maxY = std::max(maxY, edge.bottom);
    }
    if (edges.empty()) return region;
    std::sort(edges.begin(), edges.end(),
              [](const Edge &a, const Edge &b) { return a.top < b.top; });

    const int32_t firstRow = std::max(minY, limit.top);
    const int32_t endRow = std::min(maxY, limit.bottom);
    std::vector<pixman_box32_t> boxes;
    std::vector<const Edge *> active;
    std::vector<Crossing> crossings;
    std::vector<Span> spans, bandSpans;
    int32_t bandTop = firstRow;
    size_t nextEdge = 0;

    auto flushBand = [&](int32_t bandBottom) {
        for (const Span &span : bandSpans)
            boxes.push_back(pixman_box32_t{span.begin, bandTop, span.end, bandBottom});
    };

    for (int32_t y = firstRow; y < endRow; ++y) {
        while (nextEdge < edges.size() && edges[nextEdge].top <= y)
            active.push_back(&edges[nextEdge++]);
        std::erase_if(active, [y](const Edge *e) { return e->bottom <= y; });

        const double centre = y + 0.5;
        crossings.clear();
        for (const Edge *e : active)
            crossings.push_back(Crossing{e->x0 + (centre - e->y0) * e->slope, e->winding});
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing &a, const Crossing &b) { return a.x < b.x; });

        spans.clear();
        int winding = 0;
        double spanStart = 0;
        for (const Crossing &c : crossings) {
            const bool wasInside = rule == FillRule::EvenOdd ? (winding & 1) != 0 : winding != 0;
            winding += rule == FillRule::EvenOdd ? 1 : c.winding;
            const bool isInside = rule == FillRule::EvenOdd ? (winding & 1) != 0 : winding != 0;
            if (!wasInside && isInside) {
                spanStart = c.x;
            } else if (wasInside && !isInside) {
                // Pixels whose centre x + 0.5 lies in [spanStart, c.x).
                double begin = std::max(std::ceil(spanStart - 0.5), double(limit.left));
                double end = std::min(std::ceil(c.x - 0.5), double(limit.right));
                if (begin < end) {
                    Span span{static_cast<int32_t>(begin), static_cast<int32_t>(end)};
                    if (!spans.empty() && span.begin <= spans.back().end)
                        spans.back().end = std::max(spans.back().end, span.end);
                    else
                        spans.push_back(span);
                }
            }
        }
        if (spans != bandSpans) {
            flushBand(y);
            bandSpans.swap(spans);
            bandTop = y;
        }

        // The next row where an edge starts or ends; up to there vertical edges keep the spans.
        const bool allVertical =
            std::all_of(active.begin(), active.end(), [](const Edge *e) { return e->slope == 0; });
        if (allVertical) {
            int32_t nextEvent = endRow;
            if (nextEdge < edges.size()) nextEvent = std::min(nextEvent, edges[nextEdge].top);
            for (const Edge *e : active) nextEvent = std::min(nextEvent, e->bottom);
            if (nextEvent > y + 1) y = nextEvent - 1;
        }
    }
    flushBand(endRow);

    if (!boxes.empty()) {
        pixman_region32_fini(&region.region_);
        pixman_region32_init_rects(&region.region_, boxes.data(), static_cast<int>(boxes.size()));
    }
    return region;
}

void Region::intersect(const Region &other) {
    pixman_region32_intersect(&region_, &region_, &other.region_);
}

void Region::unite(const Region &other) {
    pixman_region32_union(&region_, &region_, &other.region_);
}

Region Region::unionOf(std::vector<Region> regions) {
    if (regions.empty()) return Region();
    while (regions.size() > 1) {
        const size_t half = (regions.size() + 1) / 2;
        for (size_t i = 0; i < regions.size() / 2; ++i) {
            if (i != 0) regions[i] = std::move(regions[2 * i]);
            regions[i].unite(regions[2 * i + 1]);
        }
        if (regions.size() % 2 != 0) regions[half - 1] = std::move(regions.back());
        regions.resize(half);
    }
    return std::move(regions.front());
}

bool Region::isEmpty() const {
    return !pixman_region32_not_empty(const_cast<pixman_region32_t *>(&region_));
}

bool Region::contains(int32_t x, int32_t y) const {
    return pixman_region32_contains_point(const_cast<pixman_region32_t *>(&region_), x, y, nullptr);
}

bool Region::containsRect(const RegionRect &rect) const {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
    pixman_box32_t box{rect.left, rect.top, rect.right, rect.bottom};
    return pixman_region32_contains_rectangle(const_cast<pixman_region32_t *>(&region_), &box) ==
           PIXMAN_REGION_IN;
}

RegionRect Region::bounds() const {
    if (isEmpty()) return {};
    const pixman_box32_t *box = pixman_region32_extents(const_cast<pixman_region32_t *>(&region_));
    return {box->x1, box->y1, box->x2, box->y2};
}

size_t Region::rectangleCount() const {
    return static_cast<size_t>(pixman_region32_n_rects(const_cast<pixman_region32_t *>(&region_)));
}

std::vector<RegionRect> Region::rectangles() const {
    int count = 0;
    const pixman_box32_t *boxes =
        pixman_region32_rectangles(const_cast<pixman_region32_t *>(&region_), &count);
    std::vector<RegionRect> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    return out;
}

namespace {

void putRect(uint8_t *at, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    storeLe32(at, static_cast<uint32_t>(left));
    storeLe32(at + 4, static_cast<uint32_t>(top));
    storeLe32(at + 8, static_cast<uint32_t>(right));
    storeLe32(at + 12, static_cast<uint32_t>(bottom));
}

constexpr uint32_t kRegionHeaderSize = 32;
constexpr uint32_t kRegionTypeRectangles = 1;
constexpr uint32_t kRegionRectSize = 16;

}  // namespace

size_t Region::regionDataSize() const {
    return kRegionHeaderSize + size_t(kRegionRectSize) * rectangleCount();
}

void Region::writeRegionData(uint8_t *out) const {
    int count = 0;
    const pixman_box32_t *boxes =
        pixman_region32_rectangles(const_cast<pixman_region32_t *>(&region_), &count);
    uint8_t *at = out;
    storeLe32(at, kRegionHeaderSize);
    storeLe32(at + 4, kRegionTypeRectangles);
    storeLe32(at + 8, static_cast<uint32_t>(count));
    storeLe32(at + 12, kRegionRectSize * static_cast<uint32_t>(count));
    RegionRect box = bounds();
    putRect(at + 16, box.left, box.top, box.right, box.bottom);
    at += kRegionHeaderSize;
    for (int i = 0; i < count; ++i, at += kRegionRectSize)
        putRect(at, boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2);
}

std::vector<uint8_t> Region::toRegionData() const {
    std::vector<uint8_t> data(regionDataSize());
    writeRegionData(data.data());
    return data;
}

bool operator==(const Region &a, const Region &b) {
    return pixman_region32_equal(const_cast<pixman_region32_t *>(&a.region_),
                                 const_cast<pixman_region32_t *>(&b.region_));
}

}  // namespace docmint
