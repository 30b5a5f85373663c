// What capture keeps beyond a page, and for how long: the run fonts and the canvas belong to the
// document's device and go when it is closed; the font name table is looked for before every page
// while none is loaded.
#include "capture/capture_device.h"
#include "capture/font_name_map.h"
#include "config/settings.h"
#include "pdflib/document.h"
#include "tests/pdflib/library_fixtures.h"

#include <poppler/GfxFont.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace docmint {
namespace {

// Pages of text in Helvetica and Times-Roman.
std::string twoFontPdf(int pages) {
    test::PdfWriter writer;
    const int helvetica = writer.addStandardFont("Helvetica");
    const int times = writer.addStandardFont("Times-Roman");
    for (int i = 0; i < pages; ++i) {
        writer.addPage(612, 792, "BT /F1 10 Tf 72 700 Td (ab) Tj /F2 10 Tf (cd) Tj ET",
                       {{"F1", helvetica}, {"F2", times}});
    }
    return writer.bytes();
}

std::vector<std::string> faceNames(const PageObject *page) {
    std::vector<std::string> faces;
    for (int32_t i = 0; page && i < page->itemCount; ++i) {
        if (page->items[i]->kind == ITEM_TEXT) faces.emplace_back(page->items[i]->text->faceName);
    }
    return faces;
}

class CaptureLifetime : public testing::Test {
protected:
    void SetUp() override { resetFontNameMap(); }
    void TearDown() override { resetFontNameMap(); }

    test::IsolatedSettings settings_;
    test::TempDir dir_;
};

TEST_F(CaptureLifetime, EngineFontsGoWithTheirDocument) {
    // Every document of a run of them: the fonts its pages used are held while it is open (the
    // run-font cache keeps them) and released, with nothing left over, when it is closed.
    const auto path = test::savePdf(dir_, "fonts.pdf", twoFontPdf(2));
    for (int round = 0; round < 3; ++round) {
        std::vector<std::weak_ptr<GfxFont>> used;
        {
            ScopedDocument handle = test::openPdf(path);
            ASSERT_TRUE(handle);
            for (int32_t page = 1; page <= 2; ++page) {
                ScopedPageObject captured(PDF_GetPageObject(handle.get(), page));
                ASSERT_TRUE(captured);
            }
            const RunFonts &fonts = handle->device->surface().runFonts();
            // The engine makes the fonts anew for every page: two fonts on each of two pages.
            ASSERT_EQ(fonts.runFontCount(), 4u);
            for (size_t i = 0; i < fonts.runFontCount(); ++i) used.push_back(fonts.runFontAt(i));
            for (const auto &font : used) EXPECT_FALSE(font.expired());
        }
        for (const auto &font : used) EXPECT_TRUE(font.expired()) << "round " << round;
    }
}

TEST_F(CaptureLifetime, EachDocumentStartsWithItsOwnSurface) {
    const auto fonts = test::savePdf(dir_, "fonts.pdf", twoFontPdf(1));
    test::PdfWriter blank;
    blank.addPage(100, 100, "");
    const auto empty = test::savePdf(dir_, "blank.pdf", blank.bytes());

    ScopedDocument first = test::openPdf(fonts);
    ASSERT_TRUE(first);
    ScopedPageObject page(PDF_GetPageObject(first.get(), 1));
    ASSERT_TRUE(page);
    first.reset();

    ScopedDocument second = test::openPdf(empty);
    ASSERT_TRUE(second);
    const CaptureSurface &surface = second->device->surface();
    EXPECT_EQ(surface.runFonts().runFontCount(), 0u);
    EXPECT_FALSE(surface.hasCanvas());
    EXPECT_EQ(surface.currentPageObject(), nullptr);
    // Paint mode draws on the new document's own canvas.
    auto *bitmap = PDF_GetPageBmp(second.get(), 1);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(surface.canvasRect(), (RegionRect{0, 0, 100, 100}));
    PDF_DestroyPageBmp(bitmap);
}

// Without a table, config.ini is looked at again before every page: a table written between two
// pages maps the second page's runs, and every run of a page sees one state of the file.
TEST_F(CaptureLifetime, TableWrittenBetweenPagesMapsTheNextPage) {
    ScopedDocument handle = test::openPdf(test::savePdf(dir_, "two.pdf", twoFontPdf(2)));
    ASSERT_TRUE(handle);
    ScopedPageObject first(PDF_GetPageObject(handle.get(), 1));
    test::writeFile(dataConfigPath(),
                    "[FontNameMapping]\nFontCount=2\nPdfFontName1=Helvetica\nOsFontName1=DejaVu "
                    "Sans\nPdfFontName2=Times-Roman\nOsFontName2=DejaVu Serif\n");
    ScopedPageObject second(PDF_GetPageObject(handle.get(), 2));
    // Neither name is an installed family, and no table gives an empty default face.
    EXPECT_EQ(faceNames(first.get()), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(faceNames(second.get()), (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans",
                                                                 "DejaVu Serif", "DejaVu Serif"}));
}

}  // namespace
}  // namespace docmint
