#include "capture/figure_painter.h"

#include "model/bitmap.h"
#include "model/bytes.h"
#include "model/painted_path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace docmint {

namespace {

// The dash of pen style 1 in multiples of the pen width (dash, gap), as the page bitmap draws it.
constexpr double kDashOn = 3.0;
constexpr double kDashOff = 1.0;

// The clip item's rectangles (16 bytes each after the 32-byte header); none without a region.
void addClipRectangles(cairo_t *cr, const ClipItem &clip) {
    constexpr size_t kHeaderBytes = 32;
    constexpr size_t kRectBytes = 16;
    if (clip.regionData == nullptr || clip.regionDataSize < kHeaderBytes) return;
    const size_t count = std::min<size_t>(loadLe32(clip.regionData + 8),
                                          (clip.regionDataSize - kHeaderBytes) / kRectBytes);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *r = clip.regionData + kHeaderBytes + i * kRectBytes;
        const double left = loadLe32Signed(r), top = loadLe32Signed(r + 4);
        cairo_rectangle(cr, left, top, loadLe32Signed(r + 8) - left, loadLe32Signed(r + 12) - top);
    }
}

void setSource(cairo_t *cr, DmColor c) {
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         ((c >> 16) & 0xFF) / 255.0);
}

bool sameLinePen(const LineItem &a, const LineItem &b) {
    return a.color == b.color && a.penWidth == b.penWidth && a.penStyle == b.penStyle;
}

// Strokes the path built so far with the pen of `line`.
void strokeWith(cairo_t *cr, const LineItem &line) {
    const double width = std::max(line.penWidth, 1);
    cairo_set_line_width(cr, width);
    if (line.penStyle == 1) {
        const double dashes[] = {kDashOn * width, kDashOff * width};
        cairo_set_dash(cr, dashes, 2, 0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    setSource(cr, line.color);
    cairo_stroke(cr);
}

// The exact outline the capture noted, as cairo's current path.
void appendPath(cairo_t *cr, const PaintedPath &path) {
    size_t c = 0;
    const auto &v = path.coordinates;
    for (const PathVerb verb : path.verbs) {
        switch (verb) {
            case PathVerb::Move:
                if (c + 2 > v.size()) return;
                cairo_move_to(cr, v[c], v[c + 1]);
                c += 2;
                break;
            case PathVerb::Line:
                if (c + 2 > v.size()) return;
                cairo_line_to(cr, v[c], v[c + 1]);
                c += 2;
                break;
            case PathVerb::Curve:
                if (c + 6 > v.size()) return;
                cairo_curve_to(cr, v[c], v[c + 1], v[c + 2], v[c + 3], v[c + 4], v[c + 5]);
                c += 6;
                break;
            case PathVerb::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

struct SurfaceRelease {
    void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
};
struct ContextRelease {
    void operator()(cairo_t *c) const { cairo_destroy(c); }
};

}  // namespace

std::vector<uint8_t> paintFigure(const PageObject &page, std::span<const int32_t> items,
                                 const RegionRect &box, double pixelsPerPagePixel) {
    if (box.right <= box.left || box.bottom <= box.top || !(pixelsPerPagePixel > 0) ||
        items.empty() || page.items == nullptr)
        return {};
    const int32_t width =
        static_cast<int32_t>(std::ceil((double(box.right) - box.left) * pixelsPerPagePixel));
    const int32_t height =
        static_cast<int32_t>(std::ceil((double(box.bottom) - box.top) * pixelsPerPagePixel));
    std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    std::unique_ptr<cairo_t, ContextRelease> context(cairo_create(surface.get()));
    cairo_t *cr = context.get();
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return {};
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, pixelsPerPagePixel, pixelsPerPagePixel);
    cairo_translate(cr, -box.left, -box.top);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_save(cr);  // the state the clip is set on; restored to change the clip

    const int32_t count = std::max(page.itemCount, 0);
    const ClipItem *clip = nullptr;  // the clip in force
    const ClipItem *applied = nullptr;
    const LineItem *pathPen = nullptr;  // the last segment of the unstroked path, if any
    int32_t pathEnd = -1;               // its item
    int32_t paintedUpTo = -1;           // items up to here were painted with an exact path
    size_t next = 0;
    for (int32_t i = 0; i < count && next < items.size(); ++i) {
        const PageItem *item = page.items[i];
        if (item->kind == ITEM_CLIP) clip = item->clip;
        if (items[next] != i) continue;
        ++next;
        if (i <= paintedUpTo) continue;
        const PaintedPath *exact = paintedPath(page, item);
        const LineItem *line = item->kind == ITEM_LINE ? item->line : nullptr;
        // A segment that goes on from the one before, in its pen and clip, goes on its path.
        const bool chains = line != nullptr && exact == nullptr && pathPen != nullptr &&
                            pathEnd == i - 1 && clip == applied && sameLinePen(*pathPen, *line) &&
                            pathPen->x2 == line->x1 && pathPen->y2 == line->y1;
        if (pathPen != nullptr && !chains) {
            strokeWith(cr, *pathPen);
            pathPen = nullptr;
        }
        if (clip != applied) {
            cairo_restore(cr);
            cairo_save(cr);
            if (clip != nullptr) {
                addClipRectangles(cr, *clip);
                cairo_clip(cr);
            }
            applied = clip;
        }
        if (item->kind == ITEM_POLYGON && item->polygon != nullptr &&
            item->polygon->points != nullptr && item->polygon->pointCount > 0) {
            const PolygonItem &polygon = *item->polygon;
            cairo_set_fill_rule(
                cr, polygon.fillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            setSource(cr, polygon.color);
            if (exact != nullptr) {
                appendPath(cr, *exact);
            } else {
                // Vertices at pixel corners, as the page bitmap fills them.
                cairo_move_to(cr, polygon.points[0].x, polygon.points[0].y);
                for (int32_t p = 1; p < polygon.pointCount; ++p)
                    cairo_line_to(cr, polygon.points[p].x, polygon.points[p].y);
            }
            cairo_close_path(cr);
            cairo_fill(cr);
        } else if (line != nullptr && exact != nullptr) {
            // The stroked subpath whole, in place of its segments through control points.
            appendPath(cr, *exact);
            strokeWith(cr, *line);
            paintedUpTo = i + exact->itemCount - 1;
            pathPen = nullptr;
        } else if (line != nullptr) {
            // Segments through pixel centres, as the page bitmap strokes them.
            if (!chains) cairo_move_to(cr, line->x1 + 0.5, line->y1 + 0.5);
            cairo_line_to(cr, line->x2 + 0.5, line->y2 + 0.5);
            pathPen = line;
            pathEnd = i;
        }
    }
    if (pathPen != nullptr) strokeWith(cr, *pathPen);
    cairo_surface_flush(surface.get());
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return {};

    // Cairo's RGB24 pixels are native 32-bit words 0x00RRGGBB: blue, green, red, pad in memory on
    // a little-endian machine, which is the bitmap's order.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> data;
    try {
        data.reserve(kBitmapInfoHeaderSize + rowBytes * static_cast<size_t>(height));
        DmBitmapInfoHeader header{};
        header.size = kBitmapInfoHeaderSize;
        header.width = width;
        header.height = height;
        header.planes = 1;
        header.bitCount = 32;
        appendBitmapInfoHeader(data, header);
        const uint8_t *pixels = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        for (int32_t y = height - 1; y >= 0; --y) {
            const uint8_t *row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
            for (int32_t x = 0; x < width; ++x) {
                uint32_t word;
                std::memcpy(&word, row + 4 * static_cast<size_t>(x), sizeof word);
                data.push_back(static_cast<uint8_t>(word));
                data.push_back(static_cast<uint8_t>(word >> 8));
                data.push_back(static_cast<uint8_t>(word >> 16));
                data.push_back(0);
            }
        }
    } catch (const std::bad_alloc &) {
        return {};
    }
    return data;
}

}  // namespace docmint
