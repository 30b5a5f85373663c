/*
 * Draws lines, polygons and images either as items appended to the current page object or as
 * pixels on a cairo RGB24 canvas. A drawing call installs its clip region in clip_ through a
 * ClipScope, and the painting code reads it from there; a recorded page gets its clips from the
 * items setClip appends. Lines and polygons go through cairo, while images are written straight
 * into the canvas memory. Painting needs createCanvas first: without a canvas nothing is drawn and
 * the calls still return 0. canvasAsPackedDib converts the finished canvas to the bit count
 * createCanvas was given.
 */
#include "capture/capture_surface.h"

#include "model/bitmap.h"
#include "model/bytes.h"

#include "model/page_object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace docmint {

namespace {

// Cairo keeps coordinates in 24.8 fixed point; points beyond this would wrap around. Callers
// already keep points within twice the page, so this only guards against absurd input.
constexpr double kMaxPaintCoordinate = 4194304.0;

// The bytes the distinct clip regions of one page may hold; past them a new region is recorded as
// its bounding rectangle (which clips less, never more).
constexpr size_t kClipRegionBudget = size_t{16} << 20;

// The dash of pen style 1, in multiples of the pen width: dash, gap.
constexpr double kDashOn = 3.0;
constexpr double kDashOff = 1.0;

// Red sits in the low byte of a DmColor and blue in the third: 0x00FF8000 has red 0, green 128 and
// blue 255.
uint8_t redOf(DmColor c) { return static_cast<uint8_t>(c); }
uint8_t greenOf(DmColor c) { return static_cast<uint8_t>(c >> 8); }
uint8_t blueOf(DmColor c) { return static_cast<uint8_t>(c >> 16); }

void setSourceColor(cairo_t *cr, DmColor c) {
    cairo_set_source_rgb(cr, redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0);
}

// The result is a double, so the half pixel drawLines adds to it is kept and cannot overflow an
// integer.
double paintCoordinate(int32_t v) {
    return std::clamp(static_cast<double>(v), -kMaxPaintCoordinate, kMaxPaintCoordinate);
}

// Canvas pixels are cairo RGB24: 0x00RRGGBB in a native 32-bit word.
uint32_t canvasWord(DmColor c) {
    // Red and blue trade places between the two layouts: pure red is 0x0000FF as a DmColor and
    // 0xFF0000 as a canvas word.
    return (uint32_t{redOf(c)} << 16) | (uint32_t{greenOf(c)} << 8) | blueOf(c);
}

// The inverse of canvasWord. The masks also drop the top byte, which RGB24 leaves unused, so
// results can be compared with plain 0x00BBGGRR values.
DmColor colorOfWord(uint32_t w) { return ((w >> 16) & 0xFF) | (w & 0xFF00) | ((w & 0xFF) << 16); }

// Both putImage and createCanvas depend on this check: the pixel code handles 16, 24 and 32 bits
// by name and treats whatever is left as 1, 4 or 8 bit indices.
bool validBitCount(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

constexpr DmColor kWhite = 0xFFFFFF;

}  // namespace

// Only the canvas is released here; the page object belongs to the caller.
CaptureSurface::~CaptureSurface() { releaseCanvas(); }

// ---- Paint context ----------------------------------------------------------------------------

CaptureSurface::PaintContext::PaintContext(const CaptureSurface &surface) {
    // Leaving cr_ null makes the context test false, which is how the primitives notice that there
    // is no canvas.
    if (surface.canvas_ == nullptr) return;
    cr_ = cairo_create(surface.canvas_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    if (surface.clip_ != nullptr) {
        // All rectangles go into one path that is clipped once, giving their union; clipping after
        // each one would give their intersection. The sizes are subtracted as doubles, since a
        // region spanning most of the 32-bit range would overflow an int32_t.
        for (const RegionRect &r : surface.clip_->rectangles())
            cairo_rectangle(cr_, r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top);
        cairo_clip(cr_);  // an empty region leaves an empty clip: nothing paints
    }
}

CaptureSurface::PaintContext::~PaintContext() {
    if (cr_ != nullptr) cairo_destroy(cr_);
}

// ---- Primitives -------------------------------------------------------------------------------

int32_t CaptureSurface::drawLines(GfxState * /*state*/, const Region *clip, DmColor color,
                                  const DmPoint *points, int32_t count, int32_t /*mode*/,
                                  int32_t penWidth, int32_t penStyle) {
    if (points == nullptr || count < 2) return 0;
    // The scope must come before the PaintContext, whose constructor reads clip_. It is destroyed
    // after the context, when the call returns by whichever path.
    ClipScope scope(*this, clip);

    if (page_ != nullptr) {
        // Each segment becomes an item of its own, so four points give three line items. A segment
        // for which no item can be made is skipped and the rest are still recorded.
        for (int32_t i = 0; i + 1 < count; ++i) {
            PageItem *item = items_.line();
            if (item == nullptr) continue;
            *item->line = LineItem{points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
                                   penWidth,    color,       penStyle};
            items_.append(item);
        }
        return 0;
    }

    PaintContext context(*this);
    if (!context) return 0;
    cairo_t *cr = context.get();
    // A pen width of zero or less is painted one pixel wide, whereas a recorded line keeps the
    // width it was given.
    const double width = std::max(penWidth, 1);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    if (penStyle == 1) {
        // A pen width of 2 gives dashes of 6 pixels with gaps of 2. The clamped width is used, so
        // the lengths stay positive, as cairo requires of at least one of them.
        const double dashes[] = {kDashOn * width, kDashOff * width};
        cairo_set_dash(cr, dashes, 2, 0);
    }
    setSourceColor(cr, color);
    // A pixel (x, y) covers [x, x + 1) x [y, y + 1): segments run through pixel centres.
    for (int32_t i = 0; i + 1 < count; ++i) {
        // With the half added, a horizontal line of width 1 at y = 10 runs along 10.5 and covers
        // exactly pixel row 10; without it the line would straddle rows 9 and 10.
        cairo_move_to(cr, paintCoordinate(points[i].x) + 0.5, paintCoordinate(points[i].y) + 0.5);
        cairo_line_to(cr, paintCoordinate(points[i + 1].x) + 0.5,
                      paintCoordinate(points[i + 1].y) + 0.5);
        // Stroking clears the path, so every segment is drawn separately: the dash pattern starts
        // afresh at each one and neighbouring segments are not joined.
        cairo_stroke(cr);
    }
    return 0;
}

int32_t CaptureSurface::fillPolygon(GfxState *state, const Region *clip, DmColor color,
                                    const DmPoint *points, int32_t count, int32_t shape,
                                    int32_t winding) {
    // The state is only tested for null. The test comes first, so a null state gives -1 even when
    // there are no points to draw.
    if (state == nullptr) return -1;
    if (points == nullptr || count < 1) return 0;
    ClipScope scope(*this, clip);
    const int32_t fillMode = winding == 0 ? 1 : winding == 1 ? 2 : winding;

    if (page_ != nullptr) {
        // The item is made with room for count points, which the copy below relies on. When none
        // can be made, the polygon is dropped and the call still returns 0.
        PageItem *item = items_.polygon(count);
        if (item == nullptr) return 0;
        PolygonItem &polygon = *item->polygon;
        std::memcpy(polygon.points, points, sizeof(DmPoint) * static_cast<size_t>(count));
        polygon.shape = shape;
        polygon.fillMode = fillMode;
        polygon.reserved1 = 0;
        polygon.color = color;
        polygon.reserved2 = 1;
        items_.append(item);
        return 0;
    }

    PaintContext context(*this);
    if (!context) return 0;
    cairo_t *cr = context.get();
    // Winding flags 1 and 2 both arrive here as fill mode 2. Any other mode paints even-odd,
    // though a recorded polygon keeps the number as passed.
    cairo_set_fill_rule(cr, fillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    setSourceColor(cr, color);
    // Vertices at pixel corners: a pixel is filled when its centre lies inside.
    cairo_move_to(cr, paintCoordinate(points[0].x), paintCoordinate(points[0].y));
    for (int32_t i = 1; i < count; ++i)
        cairo_line_to(cr, paintCoordinate(points[i].x), paintCoordinate(points[i].y));
    cairo_close_path(cr);
    cairo_fill(cr);
    return 0;
}

int32_t CaptureSurface::setClip(const Region *region) {
    if (page_ == nullptr) return 0;  // painting uses each call's own region
    if (region == nullptr) {
        // Having no clip is recorded as a clip item with zero region bytes. It bypasses the hash
        // table and the byte budget.
        if (PageItem *item = items_.clip(0)) items_.append(item);
        return 0;
    }
    RecordedClips &clips = recordedClips_;
    // The buffer is a member, so its storage is reused from call to call; clearing the recorded
    // clips for a new page leaves it allocated.
    std::vector<uint8_t> &data = clips.scratch;
    data.resize(region->regionDataSize());
    region->writeRegionData(data.data());
    // The string_view only wraps the bytes for hashing and copies nothing. Equal hashes merely
    // nominate candidates; recordedAs decides by comparing the bytes.
    auto hashOf = [](const std::vector<uint8_t> &bytes) -> uint64_t {
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    };
    uint64_t hash = hashOf(data);
    // Captures data and hash by reference, so calling it again after both have been replaced by
    // the bounding box looks up the box.
    auto recordedAs = [&]() -> const ClipItem * {
        auto [from, to] = clips.byHash.equal_range(hash);
        for (auto at = from; at != to; ++at) {
            const ClipItem *seen = at->second;
            // The sizes are compared first so that memcmp never reads past the shorter region.
            if (seen->regionDataSize == data.size() &&
                std::memcmp(seen->regionData, data.data(), data.size()) == 0)
                return seen;
        }
        return nullptr;
    };
    const ClipItem *seen = recordedAs();
    // A region already recorded is reused whatever the budget says; only new bytes count. With
    // 16777000 bytes held, a new region of 300 would pass the limit of 16777216 and is replaced by
    // its bounding rectangle.
    if (seen == nullptr && clips.bytes + data.size() > kClipRegionBudget) {
        const RegionRect box = region->bounds();
        const Region outline = Region::rectangle(box.left, box.top, box.right, box.bottom);
        data.resize(outline.regionDataSize());
        outline.writeRegionData(data.data());
        hash = hashOf(data);
        // The rectangle may itself have been recorded before, in which case its bytes are shared
        // too.
        seen = recordedAs();
    }
    PageItem *item = seen != nullptr ? items_.clipLike(*seen) : items_.clip(data.size());
    if (item == nullptr) return 0;
    if (seen == nullptr) std::memcpy(item->clip->regionData, data.data(), data.size());
    // The table keeps pointers into recorded items, so an item enters it only after it has been
    // appended. setCurrentPageObject empties the table, so these pointers are not carried over to
    // the next page.
    if (!items_.append(item)) return 0;
    if (seen == nullptr) {
        clips.byHash.emplace(hash, item->clip);
        clips.bytes += data.size();
    }
    return 0;
}

int32_t CaptureSurface::putImage(int32_t /*unused*/, const Region *clip, int32_t bitsPerPixel,
                                 DmColor color, const uint8_t *pixels, int32_t pixelWidth,
                                 int32_t pixelHeight, int32_t destX, int32_t destY,
                                 int32_t destWidth, int32_t destHeight,
                                 const TextItem *attachedText) {
    if (pixels == nullptr || pixelWidth < 1 || pixelHeight < 1 || !validBitCount(bitsPerPixel))
        return 0;
    ClipScope scope(*this, clip);

    if (page_ == nullptr) {
        paintImage(bitsPerPixel, color, pixels, pixelWidth, pixelHeight, destX, destY, destWidth,
                   destHeight);
        return 0;
    }

    // The same test paintImage makes: an empty or negative destination produces nothing in either
    // mode.
    if (destWidth <= 0 || destHeight <= 0) return 0;
    // Rows are padded to 4 bytes: 101 pixels at 24 bits take 2424 bits, hence 304 bytes a row and
    // 15200 for 50 rows. A total that does not fit in 32 bits is refused before an item is made.
    const int64_t bytes = packedRowBytes(bitsPerPixel, pixelWidth) * pixelHeight;
    if (bytes > int64_t{UINT32_MAX}) return 0;
    PageItem *item = items_.picture(static_cast<size_t>(bytes));
    if (item == nullptr) return 0;
    PictureItem &picture = *item->picture;
    picture.bitmapHeader.size = sizeof(DmBitmapInfoHeader);
    picture.bitmapHeader.width = pixelWidth;
    picture.bitmapHeader.height = pixelHeight;
    picture.bitmapHeader.planes = 1;
    picture.bitmapHeader.bitCount = static_cast<uint16_t>(bitsPerPixel);
    // Entry 0 is white and entry 1 the call's colour, matching the table paintImage uses. The
    // quads are ordered blue, green, red.
    picture.palette[0] = DmRgbQuad{255, 255, 255, 0};
    picture.palette[1] = DmRgbQuad{blueOf(color), greenOf(color), redOf(color), 0};
    picture.destX = destX;
    picture.destY = destY;
    picture.destWidth = destWidth;
    picture.destHeight = destHeight;
    std::memcpy(picture.pixels, pixels, static_cast<size_t>(bytes));
    if (attachedText != nullptr) {
        // The picture is not yet part of the page here, so when its text cannot be copied the
        // whole item is discarded instead of being recorded without it.
        if (!copyTextItem(*attachedText, picture.attachedText)) {
            items_.discard(item);
            return 0;
        }
        picture.hasAttachedText = 1;
    }
    items_.append(item);
    return 0;
}

// Nearest-neighbour stretch of the pixel rows onto the destination rectangle, then a copy onto
// the canvas in which pure white is transparent. Done in one pass: each canvas pixel inside the
// destination, the canvas and the clip takes the source pixel it falls on unless that is white.
void CaptureSurface::paintImage(int32_t bitsPerPixel, DmColor color, const uint8_t *pixels,
                                int32_t pixelWidth, int32_t pixelHeight, int32_t destX,
                                int32_t destY, int32_t destWidth, int32_t destHeight) {
    if (canvas_ == nullptr || destWidth <= 0 || destHeight <= 0) return;
    const int64_t rowBytes = packedRowBytes(bitsPerPixel, pixelWidth);
    const DmColor table[2] = {kWhite, color};  // entries 2 and up are black

    // The row is an index in storage order, counted from the bottom of the image. Neither argument
    // is checked, so the loops below must keep both inside the image.
    auto sourceColor = [&](int64_t column, int64_t row) -> DmColor {
        const uint8_t *line = pixels + row * rowBytes;
        switch (bitsPerPixel) {
            case 32:
            case 24: {
                // The bytes are stored blue, green, red; at 32 bits the fourth byte is ignored.
                const uint8_t *p = line + column * (bitsPerPixel / 8);
                return p[2] | (DmColor{p[1]} << 8) | (DmColor{p[0]} << 16);
            }
            case 16: {  // 5 bits each of red, green, blue
                const unsigned v = line[column * 2] | (unsigned{line[column * 2 + 1]} << 8);
                // Repeating the top bits in the low ones stretches 0..31 over the full 0..255: 31
                // becomes 248 | 7 = 255, so a white 16-bit pixel equals kWhite and stays
                // transparent. A plain shift would stop at 248.
                auto expand = [](unsigned c) { return (c << 3) | (c >> 2); };
                return expand((v >> 10) & 31) | (expand((v >> 5) & 31) << 8) |
                       (expand(v & 31) << 16);
            }
            default: {
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, column 3
                // starts at bit 12, so byte 1 is shifted by 8 - 4 - 4 = 0 and its low half is the
                // index.
                const int64_t bit = column * bitsPerPixel;
                const unsigned mask = (1u << bitsPerPixel) - 1;
                const unsigned index = (line[bit / 8] >> (8 - bitsPerPixel - bit % 8)) & mask;
                return index < 2 ? table[index] : 0;
            }
        }
    };

    // The edges are computed in 64 bits because destX + destWidth can exceed the int32_t range.
    const int64_t destRight = int64_t{destX} + destWidth;
    const int64_t destBottom = int64_t{destY} + destHeight;
    const int32_t canvasWidth = cairo_image_surface_get_width(canvas_);
    const int32_t canvasHeight = cairo_image_surface_get_height(canvas_);
    std::vector<RegionRect> areas;
    // Without a clip the whole canvas is one area. An empty clip region yields no areas, so
    // nothing is painted.
    if (clip_ != nullptr)
        areas = clip_->rectangles();
    else
        areas.push_back({0, 0, canvasWidth, canvasHeight});

    // Cairo must finish pending drawing before its pixels are touched directly, and must be told
    // afterwards, by the mark-dirty call below, that they changed.
    cairo_surface_flush(canvas_);
    uint8_t *data = cairo_image_surface_get_data(canvas_);
    const int stride = cairo_image_surface_get_stride(canvas_);
    for (const RegionRect &area : areas) {
        // Intersecting with the destination keeps x - destX within 0..destWidth - 1, and so the
        // source column within the image; the canvas bounds keep the writes inside the buffer.
        const int64_t left = std::max<int64_t>({area.left, destX, 0});
        const int64_t right = std::min<int64_t>({area.right, destRight, canvasWidth});
        const int64_t top = std::max<int64_t>({area.top, destY, 0});
        const int64_t bottom = std::min<int64_t>({area.bottom, destBottom, canvasHeight});
        for (int64_t y = top; y < bottom; ++y) {
            // Destination row j from the top shows source row j * height / destHeight from the
            // top, stored (bottom-up) at index height - 1 - that.
            const int64_t fromTop = (y - destY) * pixelHeight / destHeight;
            // For 4 source rows stretched over 8, destination row 5 shows row 5 * 4 / 8 = 2 from
            // the top, stored at index 4 - 1 - 2 = 1.
            const int64_t row = pixelHeight - 1 - fromTop;
            auto *out = reinterpret_cast<uint32_t *>(data + y * stride);
            for (int64_t x = left; x < right; ++x) {
                const DmColor c = sourceColor((x - destX) * pixelWidth / destWidth, row);
                if (c != kWhite) out[x] = canvasWord(c);
            }
        }
    }
    cairo_surface_mark_dirty(canvas_);
}

// ---- Canvas -----------------------------------------------------------------------------------

void CaptureSurface::releaseCanvas() {
    // The description is reset together with the canvas, so it does not outlive the pixels it
    // describes.
    if (canvas_ != nullptr) cairo_surface_destroy(canvas_);
    canvas_ = nullptr;
    description_ = DmBitmapInfoHeader{};
}

int32_t CaptureSurface::createCanvas(int32_t width, int32_t height, int32_t bitsPerPixel) {
    if (width < 1 || height < 1 || !validBitCount(bitsPerPixel)) return 0;
    if (width > kMaxCanvasSide || height > kMaxCanvasSide ||
        int64_t{width} * height > kMaxCanvasPixels)
        return 0;
    // Pages of one document mostly share one size: keep the pixel buffer then instead of
    // allocating and clearing megabytes per page. A new canvas's contents are undefined either
    // way; the capture device whitens it right after.
    const bool sameSize = canvas_ != nullptr && cairo_image_surface_get_width(canvas_) == width &&
                          cairo_image_surface_get_height(canvas_) == height;
    // The bit count plays no part in the comparison: the canvas is RGB24 whatever it is, and the
    // count only shapes the description and the packed copy.
    if (!sameSize) {
        cairo_surface_t *canvas = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        // Cairo reports failure through an error surface rather than a null pointer, so the status
        // has to be asked. The old canvas is released only after this succeeds, which is what
        // keeps it in place on a refusal.
        if (cairo_surface_status(canvas) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(canvas);
            return 0;
        }
        releaseCanvas();
        canvas_ = canvas;
    }
    description_ = DmBitmapInfoHeader{};
    description_.size = sizeof(DmBitmapInfoHeader);
    description_.width = width;
    description_.height = height;
    description_.planes = 1;
    description_.bitCount = static_cast<uint16_t>(bitsPerPixel);
    // This choice must agree with canvasAsPackedDib, which writes three masks after the header for
    // exactly these two bit counts.
    description_.compression = bitsPerPixel == 16 || bitsPerPixel == 32 ? 3 : 0;  // 3: bit fields
    description_.sizeImage = static_cast<uint32_t>(packedRowBytes(bitsPerPixel, width) * height);
    description_.xPelsPerMeter = kCanvasPixelsPerMetre;
    description_.yPelsPerMeter = kCanvasPixelsPerMetre;
    return 1;
}

RegionRect CaptureSurface::canvasRect() const {
    if (canvas_ == nullptr) return {};
    return {0, 0, cairo_image_surface_get_width(canvas_), cairo_image_surface_get_height(canvas_)};
}

// Uses a cairo context of its own rather than a PaintContext, so no clip region applies. A
// rectangle wholly outside the canvas paints nothing and still returns 1.
int32_t CaptureSurface::fillCanvasRect(DmColor color, const RegionRect &rect) {
    if (canvas_ == nullptr) return 0;
    cairo_t *cr = cairo_create(canvas_);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setSourceColor(cr, color);
    const RegionRect bounds = canvasRect();
    const int32_t left = std::max(rect.left, bounds.left), top = std::max(rect.top, bounds.top);
    const int32_t right = std::min(rect.right, bounds.right);
    const int32_t bottom = std::min(rect.bottom, bounds.bottom);
    // The rectangle is cut to the canvas before its size is taken, so the subtractions below
    // cannot overflow however large the one passed in is.
    if (right > left && bottom > top) {
        cairo_rectangle(cr, left, top, right - left, bottom - top);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return 1;
}

DmColor CaptureSurface::canvasPixel(int32_t x, int32_t y) const {
    if (canvas_ == nullptr) return 0;
    const RegionRect bounds = canvasRect();
    if (x < 0 || y < 0 || x >= bounds.right || y >= bounds.bottom) return 0;
    // Brings the pixel memory up to date with what cairo has drawn before it is read directly.
    cairo_surface_flush(canvas_);
    const uint8_t *data = cairo_image_surface_get_data(canvas_);
    const int stride = cairo_image_surface_get_stride(canvas_);
    return colorOfWord(reinterpret_cast<const uint32_t *>(data + int64_t{y} * stride)[x]);
}

namespace {

// Colour tables for the packed forms of 1, 4 and 8 bits per pixel.
std::vector<DmRgbQuad> colorTable(int32_t bits) {
    // Stays empty for 16, 24 and 32 bits, and the packed bitmap then carries no colour table.
    std::vector<DmRgbQuad> table;
    if (bits == 1) {
        table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (bits == 4) {
        // The sixteen classic display colours, as blue, green, red.
        table = {{0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
                 {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
                 {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
                 {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
    } else if (bits == 8) {
        // A 6 x 6 x 6 colour cube, then a ramp of greys.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    table.push_back({uint8_t(b * 51), uint8_t(g * 51), uint8_t(r * 51), 0});
        // The cube fills entries 0 to 215 with red varying slowest, an order nearestEntry computes
        // with. The remaining 40 entries are greys from 8 to 242.
        for (int i = 0; table.size() < 256; ++i) {
            const auto grey = static_cast<uint8_t>(8 + i * 6);
            table.push_back({grey, grey, grey, 0});
        }
    }
    return table;
}

unsigned nearestEntry(const std::vector<DmRgbQuad> &table, int32_t bits, DmColor c) {
    const int r = redOf(c), g = greenOf(c), b = blueOf(c);
    // Each channel is rounded to the nearest of the cube's six levels. Red 200, green 100, blue 0
    // gives levels 4, 2, 0 and index 4 * 36 + 2 * 6 + 0 = 156. The result is at most 215, so the
    // grey ramp is never chosen.
    if (bits == 8) return unsigned((r + 25) / 51 * 36 + (g + 25) / 51 * 6 + (b + 25) / 51);
    unsigned best = 0;
    int bestDistance = 1 << 30;
    for (unsigned i = 0; i < table.size(); ++i) {
        const int dr = r - table[i].red, dg = g - table[i].green, db = b - table[i].blue;
        const int distance = dr * dr + dg * dg + db * db;
        // Only a strictly smaller distance wins, so of two equally close entries the one with the
        // lower index is taken.
        if (distance < bestDistance) bestDistance = distance, best = i;
    }
    return best;
}

}  // namespace

MemoryBlock *CaptureSurface::canvasAsPackedDib() const {
    if (canvas_ == nullptr) return nullptr;
    const int32_t bits = description_.bitCount;
    const int32_t width = description_.width, height = description_.height;
    const std::vector<DmRgbQuad> table = colorTable(bits);
    const size_t masksBytes = bits == 16 || bits == 32 ? 12 : 0;
    const size_t tableBytes = table.size() * sizeof(DmRgbQuad);
    const int64_t rowBytes = packedRowBytes(bits, width);
    // The pixels start right after the header, masks and colour table. At 8 bits that is 40 + 0 +
    // 256 * 4 = 1064 bytes in.
    const size_t headerBytes = sizeof(DmBitmapInfoHeader) + masksBytes + tableBytes;
    MemoryBlock *block = allocateMemoryBlock(headerBytes + static_cast<size_t>(rowBytes * height));
    if (block == nullptr) return nullptr;
    auto *out = static_cast<uint8_t *>(lockMemoryBlock(block));
    if (out == nullptr) {
        // The block has not been handed to the caller yet, so it must be freed here or it would
        // leak.
        freeMemoryBlock(block);
        return nullptr;
    }

    std::memcpy(out, &description_, sizeof description_);
    uint8_t *at = out + sizeof description_;
    // The masks are written in the order red, green, blue and must match the way the loop below
    // packs its pixels.
    if (bits == 16) {  // 5-6-5
        storeLe32(at, 0xF800), storeLe32(at + 4, 0x07E0), storeLe32(at + 8, 0x001F);
    } else if (bits == 32) {
        storeLe32(at, 0xFF0000), storeLe32(at + 4, 0x00FF00), storeLe32(at + 8, 0x0000FF);
    }
    at += masksBytes;
    if (tableBytes != 0) std::memcpy(at, table.data(), tableBytes);
    at += tableBytes;

    cairo_surface_flush(canvas_);
    const uint8_t *data = cairo_image_surface_get_data(canvas_);
    const int stride = cairo_image_surface_get_stride(canvas_);
    for (int32_t row = 0; row < height; ++row) {
        // Bottom row first; the block is zero-filled, so the padding stays zero.
        const auto *in =
            reinterpret_cast<const uint32_t *>(data + int64_t{height - 1 - row} * stride);
        uint8_t *line = at + row * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const DmColor c = colorOfWord(in[x]);
            switch (bits) {
                case 24:
                    line[x * 3] = blueOf(c), line[x * 3 + 1] = greenOf(c),
                             line[x * 3 + 2] = redOf(c);
                    break;
                case 32:
                    // A canvas word already has the layout the 32-bit masks describe, so no
                    // channels are swapped; only the unused top byte is cleared.
                    storeLe32(line + x * 4, in[x] & 0xFFFFFF);
                    break;
                case 16: {
                    // Red 255, green 128, blue 0 packs to 0xF800 | 0x0400 = 0xFC00. Green has six
                    // bits here, while putImage reads 16-bit pixels with five, so the two layouts
                    // are not interchangeable.
                    const unsigned v =
                        ((redOf(c) >> 3) << 11) | ((greenOf(c) >> 2) << 5) | (blueOf(c) >> 3);
                    line[x * 2] = uint8_t(v), line[x * 2 + 1] = uint8_t(v >> 8);
                    break;
                }
                default: {
                    const unsigned index = nearestEntry(table, bits, c);
                    const int64_t bit = int64_t{x} * bits;
                    // Several pixels share a byte, so each index is merged in with OR, which
                    // relies on the block starting out zero. At 1 bit, pixel 10 lands in byte 1,
                    // shifted by 8 - 1 - 2 = 5.
                    line[bit / 8] |= uint8_t(index << (8 - bits - bit % 8));
                    break;
                }
            }
        }
    }
    unlockMemoryBlock(block);
    return block;
}

}  // namespace docmint
