// The capture surface: the bottom of the capture pipeline. One primitive per kind of page content
// (lines, text runs, images, filled polygons, clip changes) plus a page-sized canvas. Every
// primitive works in one of two modes, chosen anew by each call:
//   record mode (currentPageObject() set): appends page items to the current page object and
//     paints nothing;
//   paint mode (currentPageObject() null): paints the canvas and records nothing.
//
// Who keeps what. Each rendering device owns one surface, and the document handle owns the device,
// so everything that lives longer than a page lives as long as one open document and goes when it
// is closed: the canvas, the page object being recorded (which the caller owns), the run fonts
// with their engine fonts and the marked-content stack (run_font.h), the OS faces made for text
// (os_fonts.h) and the description of the last run. A surface is not locked: one thread at a time.
// Only what belongs to the machine rather than to a document is process-wide, each bounded and
// kept until the process ends:
//   - the OS font list (os_fonts.h): fontconfig's family names, enumerated at the first use;
//   - the font name table from config.ini (font_name_map.h), at most 1024 pairs, read once it has
//     a non-zero "FontCount"; until then the library looks at config.ini again before every page;
//   - the engine's diagnostics sink (engine_errors.h), installed once.
// The engine's global parameters belong to the library, which releases them when the last open
// document is closed (pdflib/engine_setup.h).
#pragma once

#include "capture/os_fonts.h"
#include "capture/run_font.h"
#include "model/memory_block.h"
#include "model/page_object.h"
#include "model/region.h"
#include "docmint/pdflib.h"

#include <cairo.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class GfxFont;
class GfxState;

namespace docmint {

// Canvas resolution written into bitmap descriptions: 96 dots per inch in pixels per metre.
constexpr int32_t kCanvasPixelsPerMetre = 3780;

// The largest canvas the surface makes. A canvas pixel takes 4 bytes and the page bitmap copied
// from it 3 more, so 2^25 pixels (a letter page at 590 dots per inch) keep painting a page under
// 250 MB; a page beyond either bound is not painted at all.
constexpr int64_t kMaxCanvasPixels = int64_t{1} << 25;
// The drawing library's largest image side, in pixels.
constexpr int32_t kMaxCanvasSide = 32767;

class CaptureSurface {
public:
    CaptureSurface() = default;
    ~CaptureSurface();
    CaptureSurface(const CaptureSurface &) = delete;
    CaptureSurface &operator=(const CaptureSurface &) = delete;

    // The page object being recorded, or null while painting. The library sets it around the
    // interpretation of a page and clears it afterwards; the surface never owns it.
    PageObject *currentPageObject() const { return page_; }
    void setCurrentPageObject(PageObject *page) {
        page_ = page;
        items_ = PageItemMaker(page);
        recordedClips_.clear();
    }
    // Makes the items recorded into the current page object.
    PageItemMaker &pageItems() { return items_; }

    // ---- Drawing primitives. Each but setClip takes the clip region of the call (null: none),
    // which restricts painting for the duration of the call. Colours are 0x00BBGGRR.

    // The segments from point i to point i + 1; nothing with fewer than two points. Pen style 0
    // is solid, 1 dashed. Returns 0.
    int32_t drawLines(GfxState *state, const Region *clip, DmColor color, const DmPoint *points,
                      int32_t count, int32_t mode, int32_t penWidth, int32_t penStyle);

    // One run of text at the left end of its baseline (x, y) with the given advance. `exact`, when
    // given, is the run's start x, advance and baseline before they were made whole pixels; a
    // recorded run keeps them beside its item as its glyph placement (model/glyph_placement.h).
    // Returns 0, or -1 when the graphics state is null.
    struct ExactRun {
        double x = 0;
        double advance = 0;
        double y = 0;  // the baseline
    };
    int32_t drawText(GfxState *state, const Region *clip, int32_t unused1, int32_t x, int32_t y,
                     int32_t advance, int32_t unused2, const uint16_t *units, int32_t count,
                     const ExactRun *exact = nullptr);

    // A pixel array (rows of (bitsPerPixel * pixelWidth + 31) / 32 * 4 bytes, bottom row first)
    // placed into the destination rectangle. Bit counts 1, 4 and 8 index a colour table whose
    // entry 0 is white and entry 1 `color`. `attachedText`, when given, is copied into the
    // recorded picture. Returns 0.
    int32_t putImage(int32_t unused, const Region *clip, int32_t bitsPerPixel, DmColor color,
                     const uint8_t *pixels, int32_t pixelWidth, int32_t pixelHeight, int32_t destX,
                     int32_t destY, int32_t destWidth, int32_t destHeight,
                     const TextItem *attachedText);

    // The interior of the polygon. Winding flag 0 selects the even-odd rule (fill mode 1), 1 the
    // non-zero rule (fill mode 2); other values pass through as the fill mode. Returns 0, or -1
    // when the graphics state is null.
    int32_t fillPolygon(GfxState *state, const Region *clip, DmColor color, const DmPoint *points,
                        int32_t count, int32_t shape, int32_t winding);

    // A change of the clip region (null: no clip from here on). Records; never paints. Returns 0.
    int32_t setClip(const Region *region);

    // ---- Canvas.

    void releaseCanvas();
    // Refuses (0) a width or height below 1, a bit count other than 1, 4, 8, 16, 24 or 32, a
    // side beyond kMaxCanvasSide, more than kMaxCanvasPixels pixels, or a canvas too large to
    // allocate; otherwise replaces the canvas with a new black one (the page start whitens it)
    // and returns 1. A refused canvas leaves the old one in place.
    int32_t createCanvas(int32_t width, int32_t height, int32_t bitsPerPixel);
    bool hasCanvas() const { return canvas_ != nullptr; }
    // (0, 0, width, height), all zero without a canvas.
    RegionRect canvasRect() const;
    // Paints the rectangle (clipped to the canvas); 0 without a canvas, else 1.
    int32_t fillCanvasRect(DmColor color, const RegionRect &rect);
    // The canvas as a packed bitmap: its 40-byte description, the colour masks (16 and 32 bits)
    // or colour table (1, 4, 8 bits), then the rows bottom-up, each padded to 4 bytes. The block
    // belongs to the caller; null without a canvas or when memory is short.
    MemoryBlock *canvasAsPackedDib() const;
    // The canvas description as the packed bitmap carries it.
    const DmBitmapInfoHeader &canvasDescription() const { return description_; }
    // One canvas pixel as 0x00BBGGRR; 0 outside the canvas or without one.
    DmColor canvasPixel(int32_t x, int32_t y) const;

    // A drawing context on the canvas with the call's clip region applied and anti-aliasing off
    // (pixel centres decide), for painting primitives; empty (no context) without a canvas.
    class PaintContext {
    public:
        explicit PaintContext(const CaptureSurface &surface);
        ~PaintContext();
        PaintContext(const PaintContext &) = delete;
        PaintContext &operator=(const PaintContext &) = delete;
        cairo_t *get() const { return cr_; }
        explicit operator bool() const { return cr_ != nullptr; }

    private:
        cairo_t *cr_ = nullptr;
    };

    // The clip region of the primitive call in progress; null outside a call or without one.
    const Region *callClip() const { return clip_; }

    // Character set of the next text run (the classic charset numbering, 0 = ANSI); kept by the
    // text primitive across calls.
    uint8_t charset = 0;

    // What the text primitive remembers from run to run (see the top of this file); the rendering
    // device feeds the run fonts.
    RunFonts &runFonts() { return runFonts_; }
    const RunFonts &runFonts() const { return runFonts_; }
    OsFaceCache &osFaces() { return osFaces_; }

private:
    // Installs a call's clip region and clears it again when the call returns.
    class ClipScope {
    public:
        ClipScope(CaptureSurface &surface, const Region *clip) : surface_(surface) {
            surface_.clip_ = clip;
        }
        ~ClipScope() { surface_.clip_ = nullptr; }

    private:
        CaptureSurface &surface_;
    };
    friend class ClipScope;

    void paintImage(int32_t bitsPerPixel, DmColor color, const uint8_t *pixels, int32_t pixelWidth,
                    int32_t pixelHeight, int32_t destX, int32_t destY, int32_t destWidth,
                    int32_t destHeight);

    cairo_surface_t *canvas_ = nullptr;
    DmBitmapInfoHeader description_{};
    const Region *clip_ = nullptr;
    PageObject *page_ = nullptr;
    PageItemMaker items_;
    // The distinct clip regions recorded on the current page, by a hash of their bytes. Every
    // save and restore hands the clip region over again, so a region that comes back takes the
    // bytes of the item that first held it. The distinct regions of a page hold at most
    // kClipRegionBudget bytes; past that a new region is recorded as its bounding rectangle, so
    // that nested, saved and restored clips cannot make a page's memory grow without bound.
    struct RecordedClips {
        std::unordered_multimap<uint64_t, const ClipItem *> byHash;
        size_t bytes = 0;
        std::vector<uint8_t> scratch;  // the region of the call, in the recorded form
        void clear() {
            byHash.clear();
            bytes = 0;
        }
    };
    RecordedClips recordedClips_;
    RunFonts runFonts_;
    OsFaceCache osFaces_;
    // One description kept for every run: its face string keeps its storage from glyph to glyph.
    PlacedRun placedRun_;
    // What the run in placedRun_ was placed from, with the OS face made for it. Consecutive
    // glyphs nearly always share their font, matrix and face; a glyph that shares all of them with
    // the one before takes that placement at its own position. Vertical runs are placed anew each
    // time: their placement depends on their first character.
    struct Placement {
        struct Key {
            const GfxFont *font = nullptr;  // the graphics state's font, held by the run fonts
            uint64_t runFontsVersion = 0;
            uint64_t mappingGeneration = 0;  // of the font name table the face was mapped by
            uint64_t facesVersion = 0;
            std::array<uint64_t, 4> matrix{};  // the font matrix as bit patterns
            uint8_t charset = 0;               // `charset` as the placement left it
            // Field by field: it is asked for every glyph, and the defaulted comparison calls
            // the library to compare the matrix.
            friend bool operator==(const Key &a, const Key &b) {
                return a.font == b.font && a.matrix[0] == b.matrix[0] &&
                       a.matrix[1] == b.matrix[1] && a.matrix[2] == b.matrix[2] &&
                       a.matrix[3] == b.matrix[3] && a.runFontsVersion == b.runFontsVersion &&
                       a.mappingGeneration == b.mappingGeneration &&
                       a.facesVersion == b.facesVersion && a.charset == b.charset;
            }
        };
        bool valid = false;
        Key key;
        const RunFont *run = nullptr;
        cairo_font_face_t *osFace = nullptr;
        double emHeight = 0;  // the length of the matrix's second row
    };
    Placement lastPlacement_;
    // The page font (model/page_styles.h) of the glyph recorded last: most glyphs share it.
    int32_t lastPageFont_ = -1;
    // The fill colour of the text drawn last, and the graphics state's colour it came from: most
    // glyphs of a page share it.
    struct LastFill {
        bool valid = false;
        int r = 0, g = 0, b = 0;
        uint32_t color = 0;
    };
    LastFill lastFill_;
};

}  // namespace docmint
