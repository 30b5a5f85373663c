#include "capture/rendering_device.h"

#include "capture/engine_errors.h"
#include "model/bytes.h"
#include "model/painted_path.h"

#include <poppler/Gfx.h>
#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>

namespace docmint {

namespace {

// The bytes the saved clip regions of a page may hold at once (in their recorded size).
constexpr size_t kSavedClipBudget = size_t{64} << 20;

// Releases the path storage of one callback when it returns.
class PathStorageScope {
public:
    explicit PathStorageScope(RenderingDevice &device) : device_(device) {}
    ~PathStorageScope() { device_.releasePathStorage(); }

private:
    RenderingDevice &device_;
};

// (int)(v + 0.5) as a double: truncation toward zero after adding one half.
double roundHalfUp(double v) { return std::trunc(v + 0.5); }

int32_t clampToInt(double v, double low, double high) {
    return saturatingTrunc(std::clamp(v, low, high));
}

}  // namespace

int32_t pagePixels(double size) { return std::clamp(saturatingTrunc(size + 0.5), 0, kMaxPageSide); }

RenderingDevice::RenderingDevice() { installEngineErrorSink(); }

RenderingDevice::~RenderingDevice() = default;

void RenderingDevice::startDocument(XRef *xrefA) {
    xref = xrefA;
    currentFont = nullptr;  // the cache is about to delete it
    fontCache.clear();
    surface_.runFonts().forgetRunFonts();
}

// ---- Pages --------------------------------------------------------------------------------------

void RenderingDevice::startPage(int /*pageNum*/, GfxState *state, XRef * /*xrefA*/) {
    if (state != nullptr) {
        bitmapWidth = pagePixels(state->getPageWidth());
        bitmapHeight = pagePixels(state->getPageHeight());
    }
    startPageBase();
}

void RenderingDevice::startPageBase() {
    workSpent_ = 0;
    tilingCells_ = 0;
    abandoned_ = false;
    pageCut_ = false;
    formStarts_.clear();
    savedClips.clear();
    savedClipBytes = 0;
    clipRegion = Region::rectangle(0, 0, bitmapWidth, bitmapHeight);
    surface_.setClip(&clipRegion);
    engineFont.reset();
    currentFont = nullptr;
    // The engine drops marked-content sequences that a page leaves open without telling the
    // device; without this a stray "Vertical" sequence would turn every later page vertical.
    surface_.runFonts().clearMarkedContent();
    textCollector.clearPage();
    pageLinks.clear();
}

// ---- The page's work ---------------------------------------------------------------------------

bool RenderingDevice::spendWork(int64_t units) {
    if (abandoned_) return false;
    if (stopFlag_ != nullptr && stopFlag_->load(std::memory_order_relaxed)) {
        abandoned_ = true;  // stopped: not a cut page
        return false;
    }
    workSpent_ += units;
    const PageObject *page = surface_.currentPageObject();
    if (workSpent_ > kMaxPageOperations || (page != nullptr && page->itemCount >= kMaxPageItems)) {
        cutPage();
        abandoned_ = true;
        return false;
    }
    return true;
}

bool RenderingDevice::abortCheck(void *device) {
    auto *self = static_cast<RenderingDevice *>(device);
    // Asked every few operators: a stop is seen here even while nothing is drawn.
    return !self->spendWork(0);
}

void RenderingDevice::cutPage() {
    if (pageCut_) return;
    pageCut_ = true;
    ++cutPages_;
}

bool RenderingDevice::useDrawForm() {
    if (!spendWork(kFormEntryOperations)) return true;
    if (formStarts_.size() >= static_cast<size_t>(kMaxNestedForms)) {
        cutPage();
        return true;
    }
    formStarts_.push_back(savedClips.size());  // the engine saves a state next, inside the form
    return false;
}

bool RenderingDevice::tilingPatternFill(GfxState *state, Gfx *gfx, Catalog * /*cat*/,
                                        GfxTilingPattern *tPat, const double *mat, int x0, int y0,
                                        int x1, int y1, double xStep, double yStep) {
    if (!spendWork()) return true;
    // The cell's sides in device space: pattern space to user space (mat), then the CTM.
    const double *ctm = state->getCTM();
    const auto deviceLength = [ctm](double ux, double uy) {
        return std::hypot(ctm[0] * ux + ctm[2] * uy, ctm[1] * ux + ctm[3] * uy);
    };
    const double across = deviceLength(xStep * mat[0], xStep * mat[1]);
    const double down = deviceLength(yStep * mat[2], yStep * mat[3]);
    const int64_t cells = (int64_t{x1} - x0) * (int64_t{y1} - y0);
    if (cells <= 0) return true;
    if (!(across >= kMinTilingCellPixels && down >= kMinTilingCellPixels) ||
        cells > kMaxTilingCellsPerFill || tilingCells_ + cells > kMaxTilingCells) {
        // The engine has clipped to the filled area already: the clip region is what the cells
        // would cover.
        const RegionRect box = clipRegion.bounds();
        if (box.right <= box.left || box.bottom <= box.top) return true;
        const DmPoint corners[5] = {{box.left, box.top},
                                    {box.right, box.top},
                                    {box.right, box.bottom},
                                    {box.left, box.bottom},
                                    {box.left, box.top}};
        GfxRGB rgb;
        state->getFillRGB(&rgb);
        surface_.fillPolygon(state, &clipRegion, deviceColor(rgb), corners, 5, 0, 1);
        return true;
    }
    if (formStarts_.size() >= static_cast<size_t>(kMaxNestedForms)) {
        cutPage();
        return true;
    }
    double cell[6] = {mat[0], mat[1], mat[2], mat[3], mat[4], mat[5]};
    const size_t depth = formStarts_.size();
    tilingCells_ += cells;
    for (int yi = y0; yi < y1; ++yi) {
        for (int xi = x0; xi < x1; ++xi) {
            if (!spendWork(kFormEntryOperations)) return true;
            const double x = xi * xStep, y = yi * yStep;
            cell[4] = x * mat[0] + y * mat[2] + mat[4];
            cell[5] = x * mat[1] + y * mat[3] + mat[5];
            formStarts_.push_back(savedClips.size());
            gfx->drawForm(tPat->getContentStream(), tPat->getResDict(), cell, tPat->getBBox());
            formStarts_.resize(depth);  // a cell the engine refused saved nothing to restore
        }
    }
    return true;
}

void RenderingDevice::endPage() {
    if (collectingText) textCollector.joinRuns();
}

// ---- Graphics state ---------------------------------------------------------------------------

void RenderingDevice::saveState(GfxState * /*state*/) {
    // A state saved is always kept, so that its restore finds it; only its clip copy is work.
    spendWork();
    // The current region stays as the copy. Past the budget of the saved regions the bounding
    // rectangle is saved instead, so that states saved without end cannot exhaust memory; what
    // is drawn after the restore is then clipped less, never more.
    if (savedClipBytes + clipRegion.regionDataSize() <= kSavedClipBudget) {
        savedClips.push_back(clipRegion);
    } else {
        const RegionRect box = clipRegion.bounds();
        savedClips.push_back(Region::rectangle(box.left, box.top, box.right, box.bottom));
    }
    savedClipBytes += savedClips.back().regionDataSize();
    if (!abandoned_) surface_.setClip(&clipRegion);
}

void RenderingDevice::restoreState(GfxState * /*state*/) {
    if (savedClips.empty()) return;
    savedClipBytes -= savedClips.back().regionDataSize();
    clipRegion = std::move(savedClips.back());
    savedClips.pop_back();
    while (!formStarts_.empty() && savedClips.size() <= formStarts_.back()) formStarts_.pop_back();
    if (spendWork()) surface_.setClip(&clipRegion);
}

// Line cap, join, dash and miter limit never reach the surface; only values outside the
// defined styles are reported (and discarded with every other diagnostic).
void RenderingDevice::checkLineAttributes(const GfxState *state) {
    if (state == nullptr) return;
    const int cap = state->getLineCap();
    if (cap < 0 || cap > 2)
        raiseEngineDiagnostic("Bad line cap style (" + std::to_string(cap) + ")");
    const int join = state->getLineJoin();
    if (join < 0 || join > 2)
        raiseEngineDiagnostic("Bad line join style (" + std::to_string(join) + ")");
}

void RenderingDevice::updateAll(GfxState *state) {
    checkLineAttributes(state);
    updateFont(state);
}

void RenderingDevice::updateCTM(GfxState *state, double /*m11*/, double /*m12*/, double /*m21*/,
                                double /*m22*/, double /*m31*/, double /*m32*/) {
    checkLineAttributes(state);
}

void RenderingDevice::updateLineDash(GfxState *state) { checkLineAttributes(state); }
void RenderingDevice::updateLineJoin(GfxState *state) { checkLineAttributes(state); }
void RenderingDevice::updateLineCap(GfxState *state) { checkLineAttributes(state); }
void RenderingDevice::updateLineWidth(GfxState *state) { checkLineAttributes(state); }

// ---- Conversions ------------------------------------------------------------------------------

DmColor RenderingDevice::deviceColor(const GfxRGB &rgb) {
    auto component = [](GfxColorComp c) {
        const double v = std::clamp(colToDbl(c), 0.0, 1.0);
        return static_cast<uint32_t>(static_cast<int>(v * 65535.0) >> 8);
    };
    return component(rgb.r) | (component(rgb.g) << 8) | (component(rgb.b) << 16);
}

int32_t RenderingDevice::deviceLineWidth(const GfxState *state) {
    const double width = roundHalfUp(state->getTransformedLineWidth());
    if (!(width >= 1.0)) return 1;  // also for a width that is not a number
    return width >= double(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(width);
}

// Path conversion. Every point of every subpath, control points of curves included (curves are
// not flattened: a Bezier segment contributes its two control points and its end point), is
// transformed by the current matrix and rounded half up. Points are clamped to twice the bitmap
// in each direction, so nothing far outside the page reaches the surface.
//
// Fill mode closes every open subpath by repeating its first point, keeps each subpath's
// bounding box, and leaves one spare point after each subpath. It then groups the subpaths into
// compound polygons: a group starts with the first subpath not yet taken; while some later
// subpath's box overlaps the group's box (strictly), every subpath up to and including it joins
// the group and widens its box. A group's polygon is its subpaths back to back, each joined to
// the next through the group's first point, which goes into the spare point between them; the
// spare point after a group's last subpath belongs to no polygon. The search for overlapping
// subpaths, and its bound on paths of very many subpaths, is in subpath_groups.h.
RenderingDevice::DevicePath RenderingDevice::buildDevicePath(const GfxState *state, PathMode mode) {
    const GfxPath *path = state != nullptr ? state->getPath() : nullptr;
    if (path == nullptr || path->getNumSubpaths() <= 0) return {};
    const int32_t subpaths = path->getNumSubpaths();
    const bool fillMode = mode == PathMode::Fill;

    size_t pointsNeeded = 0;
    for (int32_t s = 0; s < subpaths; ++s)
        pointsNeeded +=
            static_cast<size_t>(path->getSubpath(s)->getNumPoints()) + (fillMode ? 2 : 0);
    DmPoint *points = pointBuffer.data();
    if (pointsNeeded > kPointBufferSize) {
        const size_t capacity = (pointsNeeded + kPointGrowth - 1) / kPointGrowth * kPointGrowth;
        allocatedPoints.reset(new (std::nothrow) DmPoint[capacity]);
        if (allocatedPoints == nullptr) return {};
        points = allocatedPoints.get();
    }
    int32_t *runs = runBuffer.data();
    SubpathBox *boxes = boxBuffer.data();
    if (static_cast<size_t>(subpaths) >= kRunBufferSize) {
        allocatedRuns.reset(new (std::nothrow) int32_t[subpaths]);
        if (fillMode) allocatedBoxes.reset(new (std::nothrow) SubpathBox[subpaths]);
        if (allocatedRuns == nullptr || (fillMode && allocatedBoxes == nullptr)) return {};
        runs = allocatedRuns.get();
        boxes = allocatedBoxes.get();
    }

    const double *ctm = state->getCTM();
    const double xLow = -double(bitmapWidth), xHigh = 2.0 * bitmapWidth;
    const double yLow = -double(bitmapHeight), yHigh = 2.0 * bitmapHeight;
    size_t n = 0;
    for (int32_t s = 0; s < subpaths; ++s) {
        const GfxSubpath *subpath = path->getSubpath(s);
        const size_t start = n;
        // An empty box never overlaps and never widens a group.
        SubpathBox box = kEmptySubpathBox;
        double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
        for (int i = 0; i < subpath->getNumPoints(); ++i) {
            const double ux = subpath->getX(i), uy = subpath->getY(i);
            const double x = roundHalfUp(ctm[0] * ux + ctm[2] * uy + ctm[4]);
            const double y = roundHalfUp(ctm[1] * ux + ctm[3] * uy + ctm[5]);
            if (std::isnan(x) || std::isnan(y)) return {};
            if (i == 0) firstX = x, firstY = y;
            lastX = x, lastY = y;
            if (fillMode) {
                // Boxes use the unclamped position, saturated to 32 bits.
                const int32_t bx = clampToInt(x, INT32_MIN, INT32_MAX);
                const int32_t by = clampToInt(y, INT32_MIN, INT32_MAX);
                box = {std::min(box.xMin, bx), std::max(box.xMax, bx), std::min(box.yMin, by),
                       std::max(box.yMax, by)};
            }
            points[n++] = {clampToInt(x, xLow, xHigh), clampToInt(y, yLow, yHigh)};
        }
        if (fillMode) {
            boxes[s] = box;
            if (n > start && (lastX != firstX || lastY != firstY)) points[n++] = points[start];
            runs[s] = static_cast<int32_t>(n - start);
            points[n++] = DmPoint{0, 0};  // spare point
        } else {
            runs[s] = static_cast<int32_t>(n - start);
        }
    }
    if (!fillMode) return {points, runs, subpaths, subpaths};

    SubpathGroups grouping(boxes, subpaths);
    int32_t groups = 0;
    size_t offset = 0;  // first point of subpath r
    for (int32_t r = 0; r < subpaths;) {
        const int32_t last = grouping.groupEnd(r);
        const DmPoint first = points[offset];
        int32_t length = runs[r];
        offset += static_cast<size_t>(runs[r]) + 1;
        for (++r; r <= last; ++r) {
            points[offset - 1] = first;  // the spare point in front of subpath r
            length += 1 + runs[r];
            offset += static_cast<size_t>(runs[r]) + 1;
        }
        runs[groups++] = length;  // groups never overtakes r: the slots are already read
    }
    return {points, runs, groups, subpaths};
}

void RenderingDevice::releasePathStorage() {
    allocatedPoints.reset();
    allocatedRuns.reset();
    allocatedBoxes.reset();
}

// ---- Painting ---------------------------------------------------------------------------------

void RenderingDevice::stroke(GfxState *state) {
    PathStorageScope scope(*this);
    if (!spendWork()) return;
    const DevicePath path = buildDevicePath(state, PathMode::Stroke);
    if (path.runCount == 0 || !spendWork(path.runCount)) return;
    const int32_t width = deviceLineWidth(state);
    double dashStart = 0;
    const bool dashed = !state->getLineDash(&dashStart).empty();
    GfxRGB rgb;
    state->getStrokeRGB(&rgb);
    const DmColor color = deviceColor(rgb);
    const DmPoint *points = path.points;
    const PageObject *page = surface_.currentPageObject();
    for (int32_t r = 0; r < path.runCount; ++r) {
        const int32_t itemsBefore = page != nullptr ? page->itemCount : 0;
        surface_.drawLines(state, &clipRegion, color, points, path.runLengths[r], 0, width,
                           dashed ? 1 : 0);
        if (page != nullptr) noteCurvedPath(state, r, r + 1, itemsBefore, ITEM_LINE);
        points += path.runLengths[r];
    }
}

void RenderingDevice::fill(GfxState *state) { fillPath(state, false); }

void RenderingDevice::eoFill(GfxState *state) { fillPath(state, true); }

void RenderingDevice::fillPath(GfxState *state, bool evenOdd) {
    PathStorageScope scope(*this);
    if (!spendWork()) return;
    const DevicePath path = buildDevicePath(state, PathMode::Fill);
    if (path.runCount == 0 || !spendWork(path.runCount)) return;
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    const DmColor color = deviceColor(rgb);
    const DmPoint *points = path.points;
    const PageObject *page = surface_.currentPageObject();
    const int32_t itemsBefore = page != nullptr ? page->itemCount : 0;
    for (int32_t r = 0; r < path.runCount; ++r) {
        const int32_t length = path.runLengths[r];
        surface_.fillPolygon(state, &clipRegion, color, points, length, 0, evenOdd ? 0 : 1);
        // A single shape is also outlined, so that thin filled areas stay visible.
        if (path.subpathCount == 1)
            surface_.drawLines(state, &clipRegion, color, points, length, 0, 1, 0);
        points += length + 1;
    }
    // A path that filled as one polygon is painted exactly in a figure; one that fell apart into
    // several stays with its polygons.
    if (page != nullptr && path.runCount == 1)
        noteCurvedPath(state, 0, path.subpathCount, itemsBefore, ITEM_POLYGON);
}

void RenderingDevice::noteCurvedPath(const GfxState *state, int from, int to, int32_t itemsBefore,
                                     PageItemKind kind) {
    PageObject *page = surface_.currentPageObject();
    const GfxPath *path = state->getPath();
    bool curved = false;
    for (int s = from; s < to && !curved; ++s) {
        const GfxSubpath *subpath = path->getSubpath(s);
        for (int i = 0; i < subpath->getNumPoints() && !curved; ++i) curved = subpath->getCurve(i);
    }
    if (!curved) return;
    int32_t first = itemsBefore;
    while (first < page->itemCount && page->items[first]->kind != kind) ++first;
    if (first >= page->itemCount) return;

    const double *ctm = state->getCTM();
    // Far-off points are held within the range the page's items keep to.
    const double xLow = -double(bitmapWidth), xHigh = 2.0 * bitmapWidth;
    const double yLow = -double(bitmapHeight), yHigh = 2.0 * bitmapHeight;
    try {
        auto outline = std::make_shared<PaintedPath>();
        const auto add = [&](const GfxSubpath *subpath, int i) {
            const double ux = subpath->getX(i), uy = subpath->getY(i);
            outline->coordinates.push_back(
                std::clamp(ctm[0] * ux + ctm[2] * uy + ctm[4], xLow, xHigh));
            outline->coordinates.push_back(
                std::clamp(ctm[1] * ux + ctm[3] * uy + ctm[5], yLow, yHigh));
        };
        for (int s = from; s < to; ++s) {
            const GfxSubpath *subpath = path->getSubpath(s);
            const int n = subpath->getNumPoints();
            if (n == 0) continue;
            outline->verbs.push_back(PathVerb::Move);
            add(subpath, 0);
            for (int i = 1; i < n;) {
                if (subpath->getCurve(i) && i + 2 < n) {
                    outline->verbs.push_back(PathVerb::Curve);
                    for (int k = 0; k < 3; ++k) add(subpath, i + k);
                    i += 3;
                } else {
                    outline->verbs.push_back(PathVerb::Line);
                    add(subpath, i++);
                }
            }
            if (subpath->isClosed()) outline->verbs.push_back(PathVerb::Close);
        }
        for (const double v : outline->coordinates)
            if (std::isnan(v)) return;
        outline->itemCount = page->itemCount - first;
        notePaintedPath(page, page->items[first], std::move(outline));
    } catch (const std::bad_alloc &) {
        // The items stand alone.
    }
}

void RenderingDevice::clip(GfxState *state) { clipPath(state, false); }

void RenderingDevice::eoClip(GfxState *state) { clipPath(state, true); }

void RenderingDevice::clipPath(GfxState *state, bool evenOdd) {
    PathStorageScope scope(*this);
    if (!spendWork()) return;
    const DevicePath path = buildDevicePath(state, PathMode::Fill);
    if (path.runCount == 0) return;  // a path that cannot be converted changes nothing
    // Only pixels inside the current region can survive the intersection, so the scan
    // conversion is limited to its bounds.
    const RegionRect limit = clipRegion.bounds();
    std::vector<Region> shapes;
    shapes.reserve(static_cast<size_t>(path.runCount));
    const DmPoint *points = path.points;
    for (int32_t r = 0; r < path.runCount; ++r) {
        shapes.push_back(Region::polygon(points, static_cast<size_t>(path.runLengths[r]),
                                         evenOdd ? FillRule::EvenOdd : FillRule::NonZero, limit));
        points += path.runLengths[r] + 1;
    }
    clipRegion.intersect(Region::unionOf(std::move(shapes)));
    surface_.setClip(&clipRegion);
}

}  // namespace docmint
