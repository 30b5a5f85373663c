// Runs the first page of a PDF, given as bytes, through a rendering device, in record mode (into
// a new page object) or in paint mode (onto the canvas of the device's surface).
#pragma once

#include "capture/capture_surface.h"
#include "capture/engine_errors.h"
#include "model/page_object.h"
#include "capture/rendering_device.h"
#include "pdflib/font_mapping.h"
#include "tests/support/fixture_pdfs.h"
#include "tests/support/memory_pdf.h"
#include "tests/support/pdf_writer.h"

#include <poppler/GfxState.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace docmint::test {

// Prepares the canvas at every page start as the capture device does: in paint mode a white
// canvas of the page's size, in record mode none; the bitmap size set, then the base page start.
class WhiteCanvasDevice : public RenderingDevice {
public:
    void startPage(int /*pageNum*/, GfxState *state, XRef * /*xref*/) override {
        const int32_t width = pagePixels(state->getPageWidth());
        const int32_t height = pagePixels(state->getPageHeight());
        CaptureSurface &surface = this->surface();
        surface.releaseCanvas();
        if (surface.currentPageObject() == nullptr && surface.createCanvas(width, height, 24))
            surface.fillCanvasRect(0xFFFFFF, surface.canvasRect());
        bitmapWidth = width;
        bitmapHeight = height;
        startPageBase();
    }
};

// Interprets page 1 at 72 dpi, unclipped by any crop box, after looking at config.ini for the font
// name table as the library does before a page. Returns false when the PDF does not open.
inline bool displayFirstPage(const std::string &pdf, RenderingDevice &device) {
    installEngineErrorSink();
    loadFontMapping();
    MemoryPdf doc(pdf);
    if (!doc.ok() || doc.doc->getNumPages() < 1) return false;
    device.startDocument(doc.doc->getXRef());
    doc.display(&device);
    return true;
}

// Record mode: the page object the surface filled, or null when the PDF does not open.
inline ScopedPageObject capturePage(const std::string &pdf, RenderingDevice &device) {
    ScopedPageObject page(createPageObject());
    device.surface().setCurrentPageObject(page.get());
    const bool shown = displayFirstPage(pdf, device);
    device.surface().setCurrentPageObject(nullptr);
    return shown ? std::move(page) : nullptr;
}

inline ScopedPageObject capturePage(const std::string &pdf) {
    WhiteCanvasDevice device;
    return capturePage(pdf, device);
}

// The items the page's content produced. The engine saves the graphics state around the content
// stream, so a captured page holds the page-rectangle clip, the copy made by that save, the
// content's items and the clip restored at its end; the content's items are returned.
inline std::vector<const PageItem *> contentItems(const PageObject &page) {
    std::vector<const PageItem *> items;
    if (page.itemCount < 3 || page.items[1]->kind != ITEM_CLIP ||
        page.items[page.itemCount - 1]->kind != ITEM_CLIP)
        return items;
    for (int32_t i = 2; i + 1 < page.itemCount; ++i) items.push_back(page.items[i]);
    return items;
}

}  // namespace docmint::test
