// Files made to exhaust memory or time: each is captured through the library and must give a
// bounded result (or a clear failure) rather than a huge allocation, an overflow or a hang.
#include "capture/capture_device.h"
#include "capture/capture_surface.h"
#include "pdflib/document.h"
#include "tests/pdflib/library_fixtures.h"
#include "tests/support/fixture_pdfs.h"

#include <gtest/gtest.h>

#include <string>

namespace docmint {
namespace {

// ---- Page size

TEST(HostileInput, HugePageBoxesAreRecordedWithoutACanvas) {
    const struct {
        double box;    // the media box's side in points
        int32_t side;  // the page's size in pixels, held at kMaxPageSide
    } cases[] = {{30000, 30000}, {1e9, kMaxPageSide}, {4e9, kMaxPageSide}};
    for (const auto &c : cases) {
        test::PdfWriter writer;
        // A line from the page's corner to far beyond it: clamped to twice the page.
        writer.addPage(test::Box{0, 0, c.box, c.box},
                       "0 0 m " + test::PdfWriter::number(1e30) + " 0 l S");
        test::TempDir dir;
        ScopedDocument handle = test::openPdf(test::savePdf(dir, "huge.pdf", writer.bytes()));
        ASSERT_TRUE(handle) << c.box;
        ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
        ASSERT_TRUE(page) << c.box;
        EXPECT_EQ(page->width, c.side) << c.box;
        EXPECT_EQ(page->height, c.side) << c.box;
        EXPECT_FALSE(handle->device->surface().hasCanvas()) << c.box;
        ASSERT_EQ(test::countKind(page.get(), ITEM_LINE), 1) << c.box;
        for (int32_t i = 0; i < page->itemCount; ++i) {
            if (page->items[i]->kind != ITEM_LINE) continue;
            EXPECT_EQ(page->items[i]->line->x2, 2 * c.side) << c.box;
        }
        // Too large to paint: no bitmap, and no canvas was attempted at that size.
        EXPECT_EQ(PDF_GetPageBmp(handle.get(), 1), nullptr) << c.box;
        EXPECT_FALSE(handle->device->surface().hasCanvas()) << c.box;
    }
}

TEST(HostileInput, PageBitmapsStopAtTheCanvasBound) {
    // At 72 dots per inch a page of 5792 x 5792 points is just within 2^25 pixels; at 73 it is not.
    test::PdfWriter writer;
    writer.addPage(5792, 5792, "");
    test::TempDir dir;
    const auto path = test::savePdf(dir, "large.pdf", writer.bytes());
    {
        ScopedDocument handle = test::openPdf(path, nullptr, nullptr, 72);
        ScopedPageBitmap bitmap(PDF_GetPageBmp(handle.get(), 1));
        EXPECT_TRUE(bitmap);
    }
    ScopedDocument handle = test::openPdf(path, nullptr, nullptr, 73);
    EXPECT_EQ(PDF_GetPageBmp(handle.get(), 1), nullptr);
    ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));  // recording needs no canvas
    ASSERT_TRUE(page);
    EXPECT_EQ(page->width, 5872);
}

TEST(HostileInput, FarOffTextIsExportedWithoutOverflow) {
    // Letters a trillion points off the page: their positions pass any 32-bit integer.
    test::TempDir dir;
    const auto path =
        test::savePdf(dir, "far.pdf",
                      test::helveticaPdf("BT /F1 12 Tf 1000000000000 0 Td (aab) Tj ET "
                                         "BT /F1 12 Tf -1000000000000 700 Td (cc) Tj ET"));
    ScopedDocument handle = test::openPdf(path);
    ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
    ASSERT_TRUE(page);
    const auto text = dir / "far.txt";
    ASSERT_EQ(PDF_WriteToTXTFile(handle.get(), 1, text.c_str()), 0);
    const std::string written = test::readFile(text);
    EXPECT_NE(written.find('b'), std::string::npos);
    EXPECT_NE(written.find('c'), std::string::npos);
}

}  // namespace
}  // namespace docmint
