// The rendering device: the engine's output-device interface turned into capture surface calls.
// While the engine interprets a page it reports every change of the graphics state and every
// painting operator here; the device converts paths to device points, keeps the clip region and
// its save stack, and hands lines, polygons, text and clip changes to its capture surface, which
// records or paints them. The device owns the surface (and with it what text capture remembers
// from page to page), so both live as long as the document they serve.
//
// The capture device derives from this class: its page start prepares the canvas, sets
// bitmapWidth and bitmapHeight and then runs startPageBase(); it also supplies the image
// callbacks. Text callbacks live in device_text.cc, link handling in device_links.cc.
#pragma once

#include "capture/capture_surface.h"
#include "capture/device_links.h"
#include "capture/device_text.h"
#include "capture/page_work.h"
#include "capture/subpath_groups.h"
#include "model/region.h"
#include "capture/text_collector.h"
#include "docmint/pdflib.h"

#include <poppler/OutputDev.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class GfxFont;
struct GfxRGB;

namespace docmint {

// Page sizes in device pixels are held at this many per side (a PDF page of 200 inches at 163
// dots per inch): page boxes can be arbitrarily large, and every position, clip and scan of a
// page is bounded by its size. Points are clamped to twice the page, far inside 32 bits.
constexpr int32_t kMaxPageSide = 32767;

// A page width or height from the engine (in device pixels, fractional) as the page's pixel
// count: one half added and truncated, held within 0..kMaxPageSide (0 for a value that is not a
// number).
int32_t pagePixels(double size);

class RenderingDevice : public OutputDev {
public:
    RenderingDevice();
    ~RenderingDevice() override;
    RenderingDevice(const RenderingDevice &) = delete;
    RenderingDevice &operator=(const RenderingDevice &) = delete;

    // Called once after the document is loaded: remembers its cross-reference table and empties
    // the font cache and the surface's run fonts.
    void startDocument(XRef *xrefA);

    // The surface every primitive goes to: its canvas is the page bitmap of paint mode, its
    // current page object the one recorded into.
    CaptureSurface &surface() { return surface_; }
    const CaptureSurface &surface() const { return surface_; }

    // ---- Capabilities
    // Device y grows downwards from the top of the page.
    bool upsideDown() override { return true; }
    // Text arrives one character at a time through drawChar.
    bool useDrawChar() override { return true; }
    // Graphics and pattern fills are interpreted, not only text.
    bool needNonText() override { return true; }
    // Type 3 glyph procedures are not run; their text reaches drawChar like any other.
    bool interpretType3Chars() override { return false; }

    // ---- The page's work (capture/page_work.h)
    // A flag that, once set, ends the interpretation of the page under way (and of every later
    // one) as a spent budget does; null for none. Not owned; it must outlive its use.
    void setStopFlag(const std::atomic<bool> *stop) { stopFlag_ = stop; }
    // Spends `units` of the page's work; false when the rest of the page is skipped: its work is
    // spent, its page object full, or a stop asked for.
    bool spendWork(int64_t units = 1);
    // Whether the rest of the page is skipped; the engine asks it between operators.
    bool pageAbandoned() const { return abandoned_; }
    // The engine's abort check, for Page::createGfx: `device` is a RenderingDevice.
    static bool abortCheck(void *device);
    // Pages cut short by their budget since the device was made (not those stopped).
    int64_t cutPageCount() const { return cutPages_; }
    // Forms are interpreted by the engine; asked right before each one, this answers true only to
    // skip it (too deep, or the page's work spent): the engine then calls drawForm(), which draws
    // nothing.
    bool useDrawForm() override;
    void drawForm(Ref /*id*/) override {}
    // Tiling patterns are drawn cell by cell here (tilingPatternFill()), within the page's work.
    bool useTilingPatternFill() override { return true; }
    // Draws the cells x0..x1-1 by y0..y1-1 of the pattern, each through the engine; a pattern whose
    // cell is below kMinTilingCellPixels a side, or of more cells than the fill or the page may
    // draw, becomes one flat fill of the current clip region in the fill colour the engine set for
    // it. Always true: the engine draws no cell itself.
    bool tilingPatternFill(GfxState *state, Gfx *gfx, Catalog *cat, GfxTilingPattern *tPat,
                           const double *mat, int x0, int y0, int x1, int y1, double xStep,
                           double yStep) override;

    // ---- Pages
    // Takes the bitmap size from the page and runs the base page start; the capture device
    // replaces this with its own, which also prepares the canvas.
    void startPage(int pageNum, GfxState *state, XRef *xrefA) override;
    void endPage() override;
    void processLink(AnnotLink *link) override;  // device_links.cc
    // Notes a link with a target in the document or on the web on the page object being
    // recorded, for the conversion's layout (model/page_styles.h).
    void noteLinkOnPage(const HtmLink &record);

    // ---- Graphics state
    void saveState(GfxState *state) override;
    void restoreState(GfxState *state) override;
    void updateAll(GfxState *state) override;
    void updateCTM(GfxState *state, double m11, double m12, double m21, double m22, double m31,
                   double m32) override;
    void updateLineDash(GfxState *state) override;
    void updateLineJoin(GfxState *state) override;
    void updateLineCap(GfxState *state) override;
    void updateLineWidth(GfxState *state) override;
    void updateFont(GfxState *state) override;  // device_text.cc

    // ---- Paths
    void stroke(GfxState *state) override;
    void fill(GfxState *state) override;
    void eoFill(GfxState *state) override;
    void clip(GfxState *state) override;
    void eoClip(GfxState *state) override;

    // ---- Text and marked content (device_text.cc)
    void beginString(GfxState *state, const GooString *s) override;
    void endString(GfxState *state) override;
    void drawChar(GfxState *state, double x, double y, double dx, double dy, double originX,
                  double originY, CharCode code, int nBytes, const Unicode *u, int uLen) override;
    void beginMarkedContent(const char *name, Dict *properties) override;
    void endMarkedContent(GfxState *state) override;

    // ---- Conversions
    // An engine colour as 0x00BBGGRR: each component c in 0..1 becomes (int)(c * 65535) >> 8.
    static DmColor deviceColor(const GfxRGB &rgb);
    // The line width in device pixels, rounded, at least 1.
    static int32_t deviceLineWidth(const GfxState *state);

    enum class PathMode { Stroke, Fill };
    // A converted path. Stroke mode: one run per subpath, back to back. Fill mode: one run per
    // group of overlapping subpaths (a compound polygon); each run is followed by one point
    // that belongs to no run. Valid until the next conversion.
    struct DevicePath {
        const DmPoint *points = nullptr;
        const int32_t *runLengths = nullptr;
        int32_t runCount = 0;
        int32_t subpathCount = 0;
    };
    // Converts the graphics state's current path to device points (see rendering_device.cc).
    // A path with a point that is not a number converts to no runs.
    DevicePath buildDevicePath(const GfxState *state, PathMode mode);
    // Frees what a path too large for the device's buffers allocated.
    void releasePathStorage();

    const Region &currentClip() const { return clipRegion; }
    size_t savedClipCount() const { return savedClips.size(); }
    const std::vector<HtmLink> &links() const { return pageLinks; }
    // The text of the page interpreted last, for plain-text export.
    const TextCollector &collectedText() const { return textCollector; }
    // Whether the pages' text is collected (it is unless turned off: a conversion never exports
    // it, and collecting it takes a tenth of the capture).
    bool collectsText() const { return collectingText; }
    void collectText(bool on) {
        collectingText = on;
        textCollector.clearPage();
    }

protected:
    // The page start shared by every device: resets the clip stack, makes the page rectangle
    // the clip region (handed to the surface), forgets the current font, empties the
    // marked-content stack, clears the text collector and the page's links. Paints nothing.
    // bitmapWidth and bitmapHeight must be set.
    void startPageBase();

    // Size of the page bitmap in pixels (at most kMaxPageSide); points are clamped to twice these.
    int32_t bitmapWidth = 0;
    int32_t bitmapHeight = 0;

    XRef *xref = nullptr;  // not owned
    Region clipRegion;
    std::vector<Region> savedClips;
    size_t savedClipBytes = 0;  // the regions in savedClips, in their recorded size

    // Text state, used by the text callbacks.
    std::shared_ptr<GfxFont> engineFont;      // the graphics state's font as last seen
    const DeviceFont *currentFont = nullptr;  // owned by fontCache
    DeviceFontCache fontCache;
    TextCollector textCollector;
    bool collectingText = true;
    bool type3Warned = false;

    std::vector<HtmLink> pageLinks;

private:
    CaptureSurface surface_;

    // Marks the page as cut short by its budget (counted once per page).
    void cutPage();
    // The page's work spent so far, its tiling cells, whether its rest is skipped and whether it
    // was counted as cut.
    int64_t workSpent_ = 0;
    int64_t tilingCells_ = 0;
    bool abandoned_ = false;
    bool pageCut_ = false;
    int64_t cutPages_ = 0;
    const std::atomic<bool> *stopFlag_ = nullptr;
    // For each form or pattern cell being drawn, the number of saved clips when it was entered; the
    // restore that brings the count back to it ends the form.
    std::vector<size_t> formStarts_;

    void fillPath(GfxState *state, bool evenOdd);
    // Notes the exact outline of subpaths [from, to) of the state's path, when one of them has a
    // curve, for what the surface recorded from the page's item `itemsBefore` on (the first item
    // of kind `kind` there and every item after it); see model/painted_path.h.
    void noteCurvedPath(const GfxState *state, int from, int to, int32_t itemsBefore,
                        PageItemKind kind);
    void clipPath(GfxState *state, bool evenOdd);
    void checkLineAttributes(const GfxState *state);

    // Paths of up to kPointBufferSize points and kRunBufferSize - 1 subpaths convert in these
    // buffers without allocating; larger paths allocate for the duration of one callback.
    static constexpr size_t kPointBufferSize = 256;
    static constexpr size_t kRunBufferSize = 16;
    static constexpr size_t kPointGrowth = 32;  // allocated point arrays grow by this
    std::array<DmPoint, kPointBufferSize> pointBuffer{};
    std::array<int32_t, kRunBufferSize> runBuffer{};
    std::array<SubpathBox, kRunBufferSize> boxBuffer{};
    std::unique_ptr<DmPoint[]> allocatedPoints;
    std::unique_ptr<int32_t[]> allocatedRuns;
    std::unique_ptr<SubpathBox[]> allocatedBoxes;
};

}  // namespace docmint
