// The library on any bytes: the input is opened as a PDF, and each of its first pages is captured
// as a page object and laid out (its drawings painted as figures), exported as SVG, plain text
// and its links, and painted as a page bitmap written as BMP; the outline is exported once. Every
// call must return its documented result, whatever the file holds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "capture/figure_painter.h"
#include "config/codepage.h"
#include "docmint/pdflib.h"
#include "fuzz/fuzz_support.h"
#include "layout/layout_page.h"
#include "layout/layout_settings.h"
#include "pdflib/scoped_handles.h"

namespace {

using namespace docmint;

// Pages of one input that are captured: enough to reach what the page tree and the shared
// resources do across pages, few enough to keep each run short.
constexpr int kMaxPagesCaptured = 4;

void capturePage(DocumentHandle *handle, int page, CodePageConverter &converter) {
    const std::string base = (fuzz::scratchDir() / "page").string();
    {
        ScopedPageObject object(PDF_GetPageObject(handle, page));
        if (object) {
            PageLayout layout;
            LayoutSettings settings;
            settings.figurePainter = paintFigure;  // the drawings painted as figures
            layoutPage(layout, object.get(), 1.0f, effectiveSettings(settings), converter);
            PDF_WriteToSVGFile(object.get(), (base + ".svg").c_str());
        }
        PDF_WriteToTXTFile(handle, page, (base + ".txt").c_str());
        ScopedLinkList links(PDF_GetPageHtmLink(handle, page));
    }
    if (page == 1) {
        ScopedPageBitmap bitmap(PDF_GetPageBmp(handle, page));
        if (bitmap) {
            if (void *bytes = PDF_LockPageBmp(bitmap.get())) {
                const size_t size = PDF_GetPageBmpSize(bitmap.get());
                // Every byte of the block must be readable.
                uint8_t sum = 0;
                for (size_t i = 0; i < size; ++i) sum += static_cast<uint8_t *>(bytes)[i];
                // Keeps the sum, and so the reads, from being optimised away.
                asm volatile("" : : "r"(sum) : "memory");
                PDF_UnlockPageBmp(bitmap.get());
            }
            PDF_WriteToBMPFile(bitmap.get(), (base + ".bmp").c_str());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::scratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz::MemoryFile input;
    static CodePageConverter converter("UTF-8");
    if (!input.set(data, size)) return 0;
    ScopedDocument document(PDF_Open(input.path().c_str(), nullptr, nullptr, 72));
    if (!document) return 0;
    const int count = PDF_GetPageCount(document.get());
    if (count < 0) std::abort();  // a live handle always has a count
    char outline[4096];
    const int32_t hasOutline = PDF_GetBookmark(document.get(), outline, sizeof outline);
    if (hasOutline != 0 && hasOutline != 1) std::abort();
    for (int page = 1; page <= std::min(count, kMaxPagesCaptured); ++page)
        capturePage(document.get(), page, converter);
    return 0;
}
