#include "layout/figures.h"

#include "model/bytes.h"

#include "layout/layout_constants.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace docmint {

using namespace layout;

namespace {

// What a drawing does for the figures around it.
enum class Role {
    Seed,       // a filled area or a path of several segments: makes or grows a figure
    Joiner,     // a straight line or a hairline fill: joins a figure it touches
    WhiteFill,  // a white area: joins a figure that holds it, else paints on white paper
};

// One painted shape read back from the page items: items [first, end), of which [first,
// paintedEnd) are painted (a fill's outline is left out of the painting, where it only made
// the area a pixel larger).
struct Drawing {
    int32_t first = 0;
    int32_t paintedEnd = 0;
    int32_t end = 0;
    RegionRect box;  // what it covers: its points, widened by its pen, within its clip
    Role role = Role::Seed;
};

constexpr DmColor kWhite = 0xFFFFFF;

bool isEmpty(const RegionRect &r) { return r.right <= r.left || r.bottom <= r.top; }

RegionRect intersection(const RegionRect &a, const RegionRect &b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

RegionRect unionOf(const RegionRect &a, const RegionRect &b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

RegionRect grown(const RegionRect &r, int32_t by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// Whether two boxes share pixels or stand at most kFigureTouchPixels apart.
bool touch(const RegionRect &a, const RegionRect &b) {
    return !isEmpty(intersection(grown(a, kFigureTouchPixels), b));
}

bool holds(const RegionRect &outer, const RegionRect &inner) {
    const RegionRect g = grown(outer, kFigureTouchPixels);
    return inner.left >= g.left && inner.top >= g.top && inner.right <= g.right &&
           inner.bottom <= g.bottom;
}

// Points are clamped by the capture to twice the page, so these sums cannot overflow.
RegionRect pointsBox(const DmPoint *points, int32_t count) {
    RegionRect box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int32_t i = 1; i < count; ++i) {
        box.left = std::min(box.left, points[i].x);
        box.top = std::min(box.top, points[i].y);
        box.right = std::max(box.right, points[i].x);
        box.bottom = std::max(box.bottom, points[i].y);
    }
    return box;
}

// The bounding rectangle of a clip item's region data (the header's bounds), or the whole plane
// for a clip item without a region.
std::optional<RegionRect> clipBounds(const ClipItem *clip) {
    constexpr size_t kHeaderBytes = 32;
    if (clip == nullptr || clip->regionData == nullptr || clip->regionDataSize < kHeaderBytes)
        return std::nullopt;
    const uint8_t *h = clip->regionData;
    return RegionRect{loadLe32Signed(h + 16), loadLe32Signed(h + 20), loadLe32Signed(h + 24),
                      loadLe32Signed(h + 28)};
}

bool sameLine(const PageItem *item, const LineItem &pen) {
    return item->kind == ITEM_LINE && item->line != nullptr && item->line->color == pen.color &&
           item->line->penWidth == pen.penWidth && item->line->penStyle == pen.penStyle;
}

// The line items that outline the polygon at `polygonIndex` (its segments, in width 1 and its
// colour, right after it): the index after the last of them.
int32_t outlineEnd(const PageObject &page, int32_t polygonIndex) {
    const PolygonItem &polygon = *page.items[polygonIndex]->polygon;
    int32_t end = polygonIndex + 1;
    for (int32_t k = 0; k + 1 < polygon.pointCount && end < page.itemCount; ++k, ++end) {
        const PageItem *item = page.items[end];
        if (item->kind != ITEM_LINE || item->line == nullptr) break;
        const LineItem &l = *item->line;
        const DmPoint &a = polygon.points[k];
        const DmPoint &b = polygon.points[k + 1];
        if (l.color != polygon.color || l.penWidth != 1 || l.penStyle != 0 || l.x1 != a.x ||
            l.y1 != a.y || l.x2 != b.x || l.y2 != b.y)
            break;
    }
    return end;
}

// The page items read back into drawings, in page order. A drawing wholly outside its clip is
// invisible and left out.
std::vector<Drawing> readDrawings(const PageObject &page) {
    std::vector<Drawing> drawings;
    std::optional<RegionRect> clip;
    const int32_t count = page.items != nullptr ? std::max(page.itemCount, 0) : 0;
    for (int32_t i = 0; i < count;) {
        const PageItem *item = page.items[i];
        Drawing d;
        d.first = i;
        if (item->kind == ITEM_CLIP) {
            clip = clipBounds(item->clip);
            ++i;
            continue;
        }
        if (item->kind == ITEM_POLYGON && item->polygon != nullptr &&
            item->polygon->pointCount >= 3 && item->polygon->points != nullptr) {
            const PolygonItem &polygon = *item->polygon;
            d.box = pointsBox(polygon.points, polygon.pointCount);
            d.end = outlineEnd(page, i);
            const bool hairline = d.box.right - d.box.left <= kHairlineFillPixels ||
                                  d.box.bottom - d.box.top <= kHairlineFillPixels;
            // A hairline's outline is what shows it; a wider area's only widens it.
            d.paintedEnd = hairline ? d.end : i + 1;
            d.box.right += 1;  // the polygon's vertices are pixel corners, its outline adds one
            d.box.bottom += 1;
            d.role = hairline                  ? Role::Joiner
                     : polygon.color == kWhite ? Role::WhiteFill
                                               : Role::Seed;
        } else if (item->kind == ITEM_LINE && item->line != nullptr) {
            const LineItem &pen = *item->line;
            int32_t end = i + 1;
            RegionRect box{std::min(pen.x1, pen.x2), std::min(pen.y1, pen.y2),
                           std::max(pen.x1, pen.x2), std::max(pen.y1, pen.y2)};
            while (end < count && sameLine(page.items[end], pen) &&
                   page.items[end]->line->x1 == page.items[end - 1]->line->x2 &&
                   page.items[end]->line->y1 == page.items[end - 1]->line->y2) {
                const LineItem &l = *page.items[end]->line;
                box = unionOf(box, {std::min(l.x1, l.x2), std::min(l.y1, l.y2),
                                    std::max(l.x1, l.x2), std::max(l.y1, l.y2)});
                ++end;
            }
            const int32_t halfPen = std::clamp(pen.penWidth, 1, 1 << 16) / 2 + 1;
            d.box = {box.left - halfPen, box.top - halfPen, box.right + halfPen,
                     box.bottom + halfPen};
            d.end = d.paintedEnd = end;
            const bool straight = end - i == 1 || box.right - box.left <= kHairlineFillPixels ||
                                  box.bottom - box.top <= kHairlineFillPixels;
            d.role = straight ? Role::Joiner : Role::Seed;
        } else {
            ++i;
            continue;
        }
        i = d.end;
        if (clip) d.box = intersection(d.box, *clip);
        if (!isEmpty(d.box)) drawings.push_back(d);
    }
    return drawings;
}

// Union-find over figure numbers.
int32_t rootOf(std::vector<int32_t> &parent, int32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// Joins every two of `boxes` that touch, comparing each box only with those whose left edge
// lies before its right edge (boxes sorted by their left edge). Returns each box's group.
std::vector<int32_t> groupTouching(const std::vector<RegionRect> &boxes) {
    const int32_t n = static_cast<int32_t>(boxes.size());
    std::vector<int32_t> parent(boxes.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<int32_t> byLeft(parent);
    std::sort(byLeft.begin(), byLeft.end(),
              [&](int32_t a, int32_t b) { return boxes[a].left < boxes[b].left; });
    for (int32_t a = 0; a < n; ++a) {
        const RegionRect &box = boxes[byLeft[a]];
        for (int32_t b = a + 1; b < n; ++b) {
            const RegionRect &other = boxes[byLeft[b]];
            if (other.left > box.right + kFigureTouchPixels) break;
            if (touch(box, other)) parent[rootOf(parent, byLeft[a])] = rootOf(parent, byLeft[b]);
        }
    }
    for (int32_t i = 0; i < n; ++i) parent[i] = rootOf(parent, i);
    return parent;
}

}  // namespace

std::vector<Figure> findFigures(const PageObject &page) {
    const std::vector<Drawing> drawings = readDrawings(page);

    // Seeds that touch are one figure.
    std::vector<size_t> seeds;
    std::vector<RegionRect> boxes;
    for (size_t d = 0; d < drawings.size(); ++d) {
        if (drawings[d].role != Role::Seed) continue;
        seeds.push_back(d);
        boxes.push_back(drawings[d].box);
    }
    if (seeds.empty()) return {};
    const std::vector<int32_t> group = groupTouching(boxes);

    std::vector<RegionRect> figureBoxes(seeds.size());
    std::vector<bool> used(seeds.size(), false);
    std::vector<int32_t> owner(drawings.size(), -1);  // the group a drawing belongs to
    for (size_t s = 0; s < seeds.size(); ++s) {
        const int32_t g = group[s];
        figureBoxes[g] = used[g] ? unionOf(figureBoxes[g], boxes[s]) : boxes[s];
        used[g] = true;
        owner[seeds[s]] = g;
    }

    // Lines, hairlines and white areas join the first figure they touch (white areas: that holds
    // them), as the figure stood before any of them joined.
    std::vector<int32_t> groups;
    for (size_t g = 0; g < used.size(); ++g)
        if (used[g]) groups.push_back(static_cast<int32_t>(g));
    const std::vector<RegionRect> seedBoxes = figureBoxes;
    for (size_t d = 0; d < drawings.size(); ++d) {
        if (drawings[d].role == Role::Seed) continue;
        for (const int32_t g : groups) {
            const bool joins = drawings[d].role == Role::WhiteFill
                                   ? holds(seedBoxes[g], drawings[d].box)
                                   : touch(seedBoxes[g], drawings[d].box);
            if (!joins) continue;
            owner[d] = g;
            figureBoxes[g] = unionOf(figureBoxes[g], drawings[d].box);
            break;
        }
    }

    // Figures that the joining brought together are one.
    std::vector<int32_t> live;
    std::vector<RegionRect> liveBoxes;
    for (size_t g = 0; g < used.size(); ++g) {
        if (!used[g]) continue;
        live.push_back(static_cast<int32_t>(g));
        liveBoxes.push_back(figureBoxes[g]);
    }
    const std::vector<int32_t> merged = groupTouching(liveBoxes);
    std::vector<int32_t> figureOf(used.size(), -1);
    for (size_t k = 0; k < live.size(); ++k) figureOf[live[k]] = merged[k];

    std::vector<Figure> figures(live.size());
    std::vector<bool> made(live.size(), false);
    const RegionRect pageBox{0, 0, page.width, page.height};
    for (size_t d = 0; d < drawings.size(); ++d) {
        if (owner[d] < 0) continue;
        const int32_t f = figureOf[owner[d]];
        Figure &figure = figures[f];
        figure.box = made[f] ? unionOf(figure.box, drawings[d].box) : drawings[d].box;
        made[f] = true;
        for (int32_t i = drawings[d].first; i < drawings[d].end; ++i) {
            (i < drawings[d].paintedEnd ? figure.items : figure.taken).push_back(i);
        }
    }
    std::vector<Figure> result;
    for (size_t f = 0; f < figures.size(); ++f) {
        if (!made[f]) continue;
        figures[f].box = intersection(figures[f].box, pageBox);
        if (isEmpty(figures[f].box)) continue;
        result.push_back(std::move(figures[f]));
    }
    if (result.size() > static_cast<size_t>(kMaxFiguresPerPage)) {
        // So many drawings apart are one figure: the document gets one picture, not hundreds.
        Figure all = std::move(result.front());
        for (size_t f = 1; f < result.size(); ++f) {
            all.box = unionOf(all.box, result[f].box);
            all.items.insert(all.items.end(), result[f].items.begin(), result[f].items.end());
            all.taken.insert(all.taken.end(), result[f].taken.begin(), result[f].taken.end());
        }
        std::sort(all.items.begin(), all.items.end());
        std::sort(all.taken.begin(), all.taken.end());
        result.clear();
        result.push_back(std::move(all));
    }
    std::sort(result.begin(), result.end(),
              [](const Figure &a, const Figure &b) { return a.firstItem() < b.firstItem(); });
    return result;
}

}  // namespace docmint
