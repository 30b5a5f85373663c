// The exports that work on an open document: links and text of the page interpreted last, the
// outline, and the page bitmap, through the exported functions.
#include "docmint/pdflib.h"
#include "config/settings.h"
#include "pdflib/document.h"
#include "pdflib/scoped_handles.h"
#include "tests/pdflib/library_fixtures.h"
#include "tests/support/fixture_pdfs.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace docmint {
namespace {

using test::Box;
using test::PdfWriter;
using test::TempDir;

// Walks the half-open range from first to end, so an empty list, whose two pointers are both null,
// gives an empty vector. A link without a target becomes an empty string, because a std::string
// cannot be built from a null pointer.
std::vector<std::string> targets(const HtmLinkList *list) {
    std::vector<std::string> out;
    for (const HtmLink *link = list->first; link != list->end; ++link) {
        out.emplace_back(link->target != nullptr ? link->target : "");
    }
    return out;
}

// Five pages, each with its number as text and one link to the next page's number.
class PageExports : public testing::Test {
protected:
    void SetUp() override {
        PdfWriter w;
        int font = w.addStandardFont("Helvetica");
        for (int i = 0; i < 5; ++i) {
            w.addPage(612, 792, "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET",
                      {{"F1", font}});
        }
        for (int i = 0; i < 5; ++i) {
            w.addLink(i, Box{72, 700, 144, 720},
                      "/A " + PdfWriter::uriAction("http://x/" + std::to_string(i + 1)),
                      "/Border [0 0 1]");
        }
        w.setOutline({{"One", "/Dest " + w.dest(0)}, {"Two", "/Dest " + w.dest(1)}});
        path_ = settings_.dir() / "five.pdf";
        ASSERT_TRUE(w.save(path_));
        // Opened but not interpreted: the first test depends on starting with no page selected.
        handle_.reset(PDF_Open(path_.c_str(), nullptr, nullptr, 72));
        ASSERT_NE(handle_, nullptr);
    }

    // Exports the page's text and returns what the file holds. The old file is removed first, so
    // that text left by an earlier call cannot pass for the output of a call that failed.
    std::string textOf(int32_t page, int32_t expectedResult = 0) {
        const std::filesystem::path out = settings_.dir() / "page.txt";
        std::filesystem::remove(out);
        EXPECT_EQ(PDF_WriteToTXTFile(handle_.get(), page, out.c_str()), expectedResult);
        return test::readFile(out);
    }

    test::IsolatedSettings settings_;  // cache folder (outline file) and default code page
    std::filesystem::path path_;
    // Declared after settings_, so it is destroyed first and the document is closed before the
    // settings object goes away.
    ScopedDocument handle_;
};

TEST_F(PageExports, LinksAndTextOnlyForThePageInterpretedLast) {
    // Before any page was interpreted no page matches, -1 (the page interpreted last) included.
    for (int32_t page : {-1, 0, 1, 2, 5, 6}) {
        EXPECT_EQ(PDF_GetPageHtmLink(handle_.get(), page), nullptr) << page;
        EXPECT_EQ(textOf(page, -1), "") << page;
    }
    // Page 5 is interpreted after page 2, so page 2 is refused below although its page object is
    // still alive.
    ScopedPageObject two(PDF_GetPageObject(handle_.get(), 2));
    ScopedPageObject five(PDF_GetPageObject(handle_.get(), 5));
    ASSERT_TRUE(two && five);
    EXPECT_EQ(PDF_GetPageHtmLink(handle_.get(), 2), nullptr);
    EXPECT_EQ(textOf(2, -1), "");

    ScopedLinkList links(PDF_GetPageHtmLink(handle_.get(), 5));
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(targets(links.get()), std::vector<std::string>{"actionURI:http://x/5"});
    // PDF y runs upwards and link boxes run downwards from the page's top: the box's lower edge at
    // 700 becomes yMax = 792 - 700 = 92. At 72 dpi one PDF unit is one pixel, so x stays 72.
    EXPECT_EQ(links->first->xMin, 72);
    EXPECT_EQ(links->first->yMax, 92);
    EXPECT_EQ(textOf(5), "Page 5\n\n");

    // A page that fails to be captured does not change which page was interpreted last.
    EXPECT_EQ(PDF_GetPageObject(handle_.get(), 6), nullptr);
    ScopedLinkList again(PDF_GetPageHtmLink(handle_.get(), 5));
    EXPECT_NE(again, nullptr);

    // The list outlives the document.
    handle_.reset();
    EXPECT_STREQ(links->first->target, "actionURI:http://x/5");
}

TEST_F(PageExports, PageBitmapAlsoSelectsThePageAndPaintsTheBorder) {
    PageBitmap *bitmap = PDF_GetPageBmp(handle_.get(), 3);
    ASSERT_NE(bitmap, nullptr);
    // A row is 612 * 3 = 1836 bytes, already a multiple of 4, so it needs no padding. The 40-byte
    // header and 1836 * 792 = 1454112 bytes of pixels make 1454152; the file adds the 14-byte BMP
    // file header, giving 1454166.
    EXPECT_EQ(PDF_GetPageBmpSize(bitmap), 40u + 1836u * 792u);
    const std::filesystem::path bmp = settings_.dir() / "page.bmp";
    EXPECT_EQ(PDF_WriteToBMPFile(bitmap, bmp.c_str()), 1);
    EXPECT_EQ(std::filesystem::file_size(bmp), 1454166u);
    // The link's blue border runs along y = 92 (bottom-up row 792 - 1 - 92) from x = 72.
    const auto *bytes = static_cast<const uint8_t *>(PDF_LockPageBmp(bitmap));
    // Column 100 lies between the link's edges at 72 and 144, so this pixel is on the lower border
    // line. Each pixel is stored as blue, green, red.
    const uint8_t *pixel = bytes + 40 + (792 - 1 - 92) * 1836 + 100 * 3;
    EXPECT_EQ(pixel[0], 255);  // blue
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    PDF_UnlockPageBmp(bitmap);
    PDF_DestroyPageBmp(bitmap);

    // The bitmap is already destroyed here, so the selection of page 3 belongs to the document and
    // not to the bitmap.
    ScopedLinkList links(PDF_GetPageHtmLink(handle_.get(), 3));
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(targets(links.get()), std::vector<std::string>{"actionURI:http://x/3"});
    EXPECT_EQ(textOf(3), "Page 3\n\n");
}

TEST_F(PageExports, OutlineThroughTheExport) {
    char buffer[4096];
    // Filled without any zero byte, so the comparison below holds only if the export writes its
    // own terminator.
    std::memset(buffer, 0x7F, sizeof buffer);
    ASSERT_EQ(PDF_GetBookmark(handle_.get(), buffer, sizeof buffer), 1);
    const std::filesystem::path expected = settings_.dir() / "cache" / "docmint" / "outlines.txt";
    EXPECT_EQ(std::string(buffer), expected.string());
    // After the title come the one-based page, left, top, right, bottom and zoom, then three flags
    // telling whether left, top and zoom were given. Here zoom was not, so the last flag is 0.
    EXPECT_EQ(test::readFile(expected),
              "One<>,1,100,200,0,0,0,1,1,0\nTwo<>,2,100,200,0,0,0,1,1,0\n");
}

TEST_F(PageExports, BadArguments) {
    // With page 1 selected, the refusals below come from the bad handle or path and not from a
    // page that was never interpreted.
    ScopedPageObject page(PDF_GetPageObject(handle_.get(), 1));
    ASSERT_NE(page, nullptr);
    // A block that starts like a live handle but is not one, and one that does not.
    uint32_t fake[64] = {0x3FB33333};
    uint32_t zeros[64] = {};
    for (DocumentHandle *bad :
         {static_cast<DocumentHandle *>(nullptr), reinterpret_cast<DocumentHandle *>(fake),
          reinterpret_cast<DocumentHandle *>(zeros)}) {
        char buffer[16] = "untouched";
        EXPECT_EQ(PDF_GetPageHtmLink(bad, 1), nullptr);
        EXPECT_EQ(PDF_WriteToTXTFile(bad, 1, (settings_.dir() / "bad.txt").c_str()), -1);
        EXPECT_EQ(PDF_GetBookmark(bad, buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "untouched");
    }
    EXPECT_FALSE(std::filesystem::exists(settings_.dir() / "bad.txt"));
    char buffer[16] = "untouched";
    // The document does have an outline, so a zero here means the arguments were refused. That
    // happens before anything is written, as the missing outline file shows.
    EXPECT_EQ(PDF_GetBookmark(handle_.get(), nullptr, 16), 0);
    EXPECT_EQ(PDF_GetBookmark(handle_.get(), buffer, 0), 0);
    EXPECT_EQ(PDF_GetBookmark(handle_.get(), buffer, -5), 0);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_FALSE(std::filesystem::exists(settings_.dir() / "cache" / "docmint" / "outlines.txt"));

    EXPECT_EQ(PDF_WriteToTXTFile(handle_.get(), 1, nullptr), -1);
    EXPECT_EQ(PDF_WriteToTXTFile(handle_.get(), 1, ""), -1);
    // The folder does not exist, and the export fails instead of creating it.
    EXPECT_EQ(PDF_WriteToTXTFile(handle_.get(), 1, (settings_.dir() / "missing" / "a.txt").c_str()),
              -1);
    // The refused calls left the handle and its selected page usable.
    EXPECT_EQ(textOf(1), "Page 1\n\n");

    // After closing, the handle is refused.
    DocumentHandle *closed = handle_.release();
    // release() has emptied handle_, so this is the one close and the fixture's teardown does not
    // repeat it.
    PDF_Close(closed);
    EXPECT_EQ(PDF_GetPageHtmLink(closed, 1), nullptr);
}

TEST(PageExportsText, PageWithoutTextWritesTwoLineEnds) {
    test::IsolatedSettings settings;
    PdfWriter w;
    w.addPage(612, 792, "0 0 1 rg 10 10 100 100 re f");
    const std::filesystem::path pdf = settings.dir() / "empty.pdf";
    ASSERT_TRUE(w.save(pdf));
    ScopedDocument handle(PDF_Open(pdf.c_str(), nullptr, nullptr, 72));
    ASSERT_NE(handle, nullptr);
    ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
    const std::filesystem::path out = settings.dir() / "empty.txt";
    EXPECT_EQ(PDF_WriteToTXTFile(handle.get(), 1, out.c_str()), 0);
    EXPECT_EQ(test::readFile(out), "\n\n");
    ScopedLinkList links(PDF_GetPageHtmLink(handle.get(), 1));
    ASSERT_NE(links, nullptr);
    // A page without links gives a list with null ends, which a caller can tell from the null list
    // of a refused call.
    EXPECT_EQ(links->first, nullptr);
    EXPECT_EQ(links->end, nullptr);
}

// The converter turns the text collection of its handle off: its pages' items are the same, and
// the text export of that handle fails instead of writing nothing.
TEST(PageExportsText, WithoutCollectionTheItemsAreTheSameAndTextExportFails) {
    test::IsolatedSettings settings;
    const std::filesystem::path pdf = settings.dir() / "text.pdf";
    test::writeFile(pdf, test::helveticaPdf("BT /F1 12 Tf 72 700 Td (Hello there) Tj ET", 1));
    ScopedDocument collecting(PDF_Open(pdf.c_str(), nullptr, nullptr, 72));
    ScopedDocument quiet(PDF_Open(pdf.c_str(), nullptr, nullptr, 72));
    ASSERT_NE(collecting, nullptr);
    ASSERT_NE(quiet, nullptr);
    // Set before the page is interpreted, since the text is gathered during interpretation.
    collectText(quiet.get(), false);
    ScopedPageObject withText(PDF_GetPageObject(collecting.get(), 1));
    ScopedPageObject without(PDF_GetPageObject(quiet.get(), 1));
    ASSERT_NE(withText, nullptr);
    ASSERT_NE(without, nullptr);
    // Must stop the test on a mismatch, because the loop indexes both item arrays with one count.
    // The check of the kind likewise guards the reads of the text member.
    ASSERT_EQ(without->itemCount, withText->itemCount);
    for (int32_t i = 0; i < withText->itemCount; ++i) {
        ASSERT_EQ(without->items[i]->kind, withText->items[i]->kind);
        if (withText->items[i]->kind == ITEM_TEXT) {
            EXPECT_EQ(without->items[i]->text->x, withText->items[i]->text->x);
        }
    }
    const std::filesystem::path out = settings.dir() / "text.txt";
    EXPECT_EQ(PDF_WriteToTXTFile(collecting.get(), 1, out.c_str()), 0);
    EXPECT_NE(test::readFile(out).find("Hello there"), std::string::npos);
    EXPECT_EQ(PDF_WriteToTXTFile(quiet.get(), 1, (settings.dir() / "quiet.txt").c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(settings.dir() / "quiet.txt"));
    collectText(quiet.get(), true);
    // The page is interpreted again with collection on, and the same handle can then export its
    // text.
    ScopedPageObject again(PDF_GetPageObject(quiet.get(), 1));
    EXPECT_EQ(PDF_WriteToTXTFile(quiet.get(), 1, out.c_str()), 0);
}

}  // namespace
}  // namespace docmint
