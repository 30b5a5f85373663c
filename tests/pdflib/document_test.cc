/*
 * Drives the library's public calls on small generated files: open, count pages, capture a page as
 * an object, draw it as a bitmap, close. Most tests save a PDF into a temporary folder, open it
 * through a scoped handle and compare the returned page object or bitmap with numbers worked out
 * from the page's size. Some look behind the handle at the current page, the capture surface and
 * the count of open documents. The engine parameters are shared by the whole process and go with
 * the last close, so the tests that check them depend on no document being left open. Page objects
 * and bitmaps are released separately from the document.
 */
#include "pdflib/document.h"

#include "capture/capture_device.h"
#include "capture/engine_errors.h"
#include "model/memory_block.h"
#include "tests/support/fixture_pdfs.h"
#include "pdflib/engine_setup.h"
#include "tests/pdflib/library_fixtures.h"
#include "tests/support/run_process.h"
#include "tests/support/trace_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace docmint {
namespace {

using test::TempDir;

// Pages of text and a blue square.
std::string onePagePdf(int pages = 1) {
    return test::helveticaPdf("BT /F1 12 Tf 72 700 Td (Hello) Tj ET 0 0 1 rg 10 10 50 50 re f",
                              pages);
}

// The version must be three characters long, like the one it replaces. Another length would shift
// every byte after it and put the cross-reference offsets out of step.
std::string withVersion(std::string pdf, const std::string &version) {
    return pdf.replace(5, 3, version);  // "%PDF-1.7" → "%PDF-<version>"
}

// Collects the engine's diagnostics while alive.
struct DiagnosticLog {
    // The list is static because the observer is a lambda without captures and cannot reach the
    // object. It therefore outlives each log and has to be emptied here, before the observer is
    // set. Keep one log alive at a time: the destructor removes the observer whoever installed it.
    DiagnosticLog() {
        messages().clear();
        setEngineDiagnosticObserver([](int, const char *m) { messages().push_back(m); });
    }
    ~DiagnosticLog() { setEngineDiagnosticObserver(nullptr); }
    static std::vector<std::string> &messages() {
        static std::vector<std::string> seen;
        return seen;
    }
    bool mentions(const std::string &text) const {
        for (const auto &m : messages())
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
};

// Runs a test from inside `dir` so that relative names resolve there.
struct WorkingDir {
    // The old folder is stored before the body changes it. The working directory belongs to the
    // whole process, so it has to be put back for the tests that follow.
    explicit WorkingDir(const std::filesystem::path &dir) : old(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDir() { std::filesystem::current_path(old); }
    std::filesystem::path old;
};

TEST(Document, OpenRefusesMissingNamesAndCreatesNothing) {
    ASSERT_EQ(engine_parameters::openDocuments(), 0);
    EXPECT_EQ(PDF_Open(nullptr, nullptr, nullptr, 72), nullptr);
    EXPECT_EQ(PDF_Open("", nullptr, nullptr, 72), nullptr);
    // Null and empty names are turned down before any engine parameters are made. This is checked
    // ahead of the nonexistent path, so it speaks for those two calls alone.
    EXPECT_FALSE(engine_parameters::present());
    EXPECT_EQ(PDF_Open("/nonexistent/file.pdf", nullptr, nullptr, 72), nullptr);
    // A null handle counts as -1 pages, and closing one does nothing. Other tests rely on the -1
    // to recognise a failed open.
    EXPECT_EQ(PDF_GetPageCount(nullptr), -1);
    PDF_Close(nullptr);
}

TEST(Document, HeaderVersionsAndLeadingGarbage) {
    TempDir dir;
    struct Case {
        std::string name, bytes;
        float version;
    } cases[] = {
        {"v17.pdf", onePagePdf(), 1.7f},
        {"v14.pdf", withVersion(onePagePdf(), "1.4"), 1.4f},
        // Offsets in the file count from "%PDF-", so bytes before it need no repair.
        {"garbage.pdf", "junk before the header\r\n" + std::string(500, 'x') + "\n" + onePagePdf(),
         1.7f},
    };
    for (const auto &c : cases) {
        // A new log for each case starts empty, so a repair message from one file cannot be
        // counted against the next.
        DiagnosticLog log;
        ScopedDocument handle = test::openPdf(test::savePdf(dir, c.name, c.bytes));
        ASSERT_TRUE(handle) << c.name;
        EXPECT_EQ(PDF_GetPageCount(handle.get()), 1);
        ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
        ASSERT_TRUE(page) << c.name;
        EXPECT_FLOAT_EQ(page->pdfVersion, c.version) << c.name;
        EXPECT_EQ(page->width, 612);
        EXPECT_EQ(page->height, 792);
        EXPECT_EQ(page->pageNumber, 1);
        EXPECT_EQ(page->pageCount, 1);
        EXPECT_EQ(page->resolution, 72);
        // The first letter is left out so that the search, which is case-sensitive, finds the word
        // with a capital or a small r.
        EXPECT_FALSE(log.mentions("econstruct")) << c.name;  // no cross-reference repair
    }
}

TEST(Document, WithoutHeaderTheVersionIsZero) {
    TempDir dir;
    // The header starts at offset 1101, after 1100 percent signs and a newline. The document still
    // opens and captures; only its version is lost.
    std::string pdf = std::string(1100, '%') + "\n" + onePagePdf();  // header beyond 1024 bytes
    ScopedDocument handle = test::openPdf(test::savePdf(dir, "late.pdf", pdf));
    ASSERT_TRUE(handle);
    ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pdfVersion, 0.0f);
}

TEST(Document, NameCaseFallbacks) {
    TempDir dir;
    test::savePdf(dir, "lower.pdf", onePagePdf());
    test::savePdf(dir, "UPPER.PDF", onePagePdf(2));
    // Declared after `dir`, so it is destroyed first and the process has left the folder before
    // `dir` goes.
    WorkingDir inside(dir.path());
    struct Case {
        const char *name;
        // The two files differ in page count, so the number shows which one was opened:
        // "Upper.pdf" must reach UPPER.PDF with 2 pages. A name that matches neither gives a null
        // handle and so -1.
        int pages;
    } cases[] = {{"lower.pdf", 1}, {"LOWER.PDF", 1}, {"Lower.Pdf", 1},
                 {"upper.pdf", 2}, {"Upper.pdf", 2}, {"mixed.pdf", -1}};
    for (const auto &c : cases) {
        ScopedDocument handle(PDF_Open(c.name, nullptr, nullptr, 72));
        EXPECT_EQ(PDF_GetPageCount(handle.get()), c.pages) << c.name;
    }
}

TEST(Document, EncryptedFilesNeedTheRightPassword) {
    if (!test::haveProgram("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    TempDir dir;
    const auto plain = test::savePdf(dir, "plain.pdf", onePagePdf());
    // AES with 128-bit keys (revision 4) and with 256-bit keys (revision 6).
    const std::vector<std::vector<std::string>> methods = {{"128", "--use-aes=y"}, {"256"}};
    for (const auto &method : methods) {
        const std::string bits = method[0];
        const auto locked = dir / ("locked" + bits + ".pdf");
        std::vector<std::string> argv = {"qpdf", "--encrypt", "userpw", "ownerpw"};
        argv.insert(argv.end(), method.begin(), method.end());
        argv.insert(argv.end(), {"--", plain.string(), locked.string()});
        ASSERT_TRUE(test::runProcess(argv).ok()) << bits;
        // The order here is owner, then user, as openPdf takes them, while the qpdf command line
        // above has the user password first. Either password opens the file without the other.
        struct Case {
            const char *owner, *user;
            bool opens;
        } cases[] = {{nullptr, "userpw", true},
                     {"ownerpw", nullptr, true},
                     {nullptr, "wrong", false},
                     {"", "", false},
                     {nullptr, nullptr, false}};
        for (const auto &c : cases) {
            ScopedDocument handle = test::openPdf(locked, c.owner, c.user);
            EXPECT_EQ(handle != nullptr, c.opens) << bits << " " << (c.user ? c.user : "-");
            if (handle) {
                ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
                EXPECT_TRUE(page);
            }
        }
    }
}

TEST(Document, PageNumbersOutsideTheDocumentLeaveTheCurrentPage) {
    TempDir dir;
    ScopedDocument handle = test::openPdf(test::savePdf(dir, "three.pdf", onePagePdf(3)));
    ASSERT_TRUE(handle);
    // No page is current until one has been interpreted.
    EXPECT_EQ(handle->document->currentPage(), -1);
    ScopedPageObject second(PDF_GetPageObject(handle.get(), 2));
    ASSERT_TRUE(second);
    EXPECT_EQ(handle->document->currentPage(), 2);
    // Valid numbers are 1 to 3, so 0 and 4 are the nearest ones outside. Both the object and the
    // bitmap call must refuse them before touching the current page, which stays 2.
    for (int32_t page : {0, 4, -1}) {
        EXPECT_EQ(PDF_GetPageObject(handle.get(), page), nullptr) << page;
        EXPECT_EQ(PDF_GetPageBmp(handle.get(), page), nullptr) << page;
    }
    EXPECT_EQ(handle->document->currentPage(), 2);
    EXPECT_EQ(handle->magic, kHandleMagic);
    EXPECT_STREQ(handle->versionText, "20020108");
}

TEST(Document, ForeignAndStaleHandlesAreRefusedUnread) {
    TempDir dir;
    const auto path = test::savePdf(dir, "one.pdf", onePagePdf());
    struct {
        uint32_t tag = 0x12345678;
        char rest[64] = {};
    } foreign;
    // The fake handle points at a local variable that the library never issued. Closing it must
    // leave it alone, even once its tag is right.
    auto *fake = reinterpret_cast<DocumentHandle *>(&foreign);
    EXPECT_EQ(PDF_GetPageCount(fake), -1);
    EXPECT_EQ(PDF_GetPageObject(fake, 1), nullptr);
    foreign.tag = kHandleMagic;  // the right tag alone does not make a handle
    EXPECT_EQ(PDF_GetPageCount(fake), -1);
    PDF_Close(fake);

    // A plain pointer instead of a scoped handle, because the test closes the document itself and
    // then goes on using the stale address.
    DocumentHandle *handle = PDF_Open(path.c_str(), nullptr, nullptr, 72);
    ASSERT_NE(handle, nullptr);
    ScopedPageObject page(PDF_GetPageObject(handle, 1));
    PDF_Close(handle);
    // The handle's memory is gone: these must not read it (the sanitizer would tell).
    EXPECT_EQ(PDF_GetPageCount(handle), -1);
    // A second close of the same handle must be harmless.
    PDF_Close(handle);
    // The page object outlives the document.
    ASSERT_TRUE(page);
    EXPECT_GE(page->itemCount, 1);
    EXPECT_EQ(page->items[0]->kind, ITEM_CLIP);
}

// Follows the count of open documents: 0 after the failed open, 2 after two good ones, still 2
// after another failure, 1 when the first is closed and 0 at the end. Only that last step releases
// the parameters, which is why the second document can still capture a page after the first has
// gone.
TEST(Document, EngineParametersAreSharedAndReleasedOnce) {
    TempDir dir;
    const auto good = test::savePdf(dir, "good.pdf", onePagePdf());
    const auto bad = test::savePdf(dir, "bad.pdf", "not a pdf at all");

    EXPECT_EQ(PDF_Open(bad.c_str(), nullptr, nullptr, 72), nullptr);
    EXPECT_TRUE(engine_parameters::present());  // a failed open leaves them for the next one
    ScopedDocument first = test::openPdf(good);
    ScopedDocument second = test::openPdf(good);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(PDF_Open(bad.c_str(), nullptr, nullptr, 72), nullptr);
    EXPECT_EQ(engine_parameters::openDocuments(), 2);
    first.reset();
    ScopedPageObject page(PDF_GetPageObject(second.get(), 1));  // still usable
    EXPECT_TRUE(page);
    second.reset();
    EXPECT_EQ(engine_parameters::openDocuments(), 0);
    EXPECT_FALSE(engine_parameters::present());
}

TEST(Document, PageBitmapIsTheWholePage) {
    TempDir dir;
    ScopedDocument handle = test::openPdf(test::savePdf(dir, "one.pdf", onePagePdf()));
    ASSERT_TRUE(handle);
    // The returned bitmap pointer is really a memory block. It has to be locked to get at the
    // header and unlocked before it is freed.
    auto *block = reinterpret_cast<MemoryBlock *>(PDF_GetPageBmp(handle.get(), 1));
    ASSERT_NE(block, nullptr);
    const auto *header = static_cast<const DmBitmapInfoHeader *>(lockMemoryBlock(block));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->width, 612);
    EXPECT_EQ(header->height, 792);
    EXPECT_EQ(header->bitCount, 24);
    // 40 bytes of header, then 792 rows of 612 x 3 = 1836 bytes. 1836 is a multiple of 4, so the
    // rows need no padding.
    EXPECT_EQ(memoryBlockSize(block), 40u + 1836u * 792u);
    unlockMemoryBlock(block);
    freeMemoryBlock(block);
    EXPECT_EQ(handle->document->currentPage(), 1);
}

TEST(Document, EachPageBitmapStartsWhiteOnAReusedCanvas) {
    // Two pages of one size: the first is painted black all over, the second is blank. The
    // canvas of the first must not show through on the second.
    test::PdfWriter writer;
    writer.addPage(100, 100, "0 0 0 rg 0 0 100 100 re f");
    writer.addPage(100, 100, "");
    TempDir dir;
    ScopedDocument handle = test::openPdf(test::savePdf(dir, "two.pdf", writer.bytes()));
    ASSERT_TRUE(handle);
    auto firstPixelByte = [&](int page) {
        auto *block = reinterpret_cast<MemoryBlock *>(PDF_GetPageBmp(handle.get(), page));
        // -1 lies outside the range of a byte, so a failed bitmap cannot pass for black or white.
        if (block == nullptr) return -1;
        const auto *bytes = static_cast<const uint8_t *>(lockMemoryBlock(block));
        // With the 40-byte header this is byte 190. Both pages are of one colour all over, so it
        // makes no difference which pixel is read.
        const int value = bytes[sizeof(DmBitmapInfoHeader) + 3 * 50];  // row 0, column 50, blue
        unlockMemoryBlock(block);
        freeMemoryBlock(block);
        return value;
    };
    EXPECT_EQ(firstPixelByte(1), 0);
    EXPECT_EQ(firstPixelByte(2), 255);
    // Record mode paints nothing and keeps no canvas; the next bitmap is white again.
    ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
    ASSERT_TRUE(page);
    // Capturing the page object drops the canvas left by the bitmaps, so the bitmap after it
    // starts on a new one.
    EXPECT_FALSE(handle->device->surface().hasCanvas());
    EXPECT_EQ(firstPixelByte(2), 255);
}

TEST(Document, LinksReachTheDeviceBeforeThePageEnds) {
    test::PdfWriter writer;
    writer.addPage(200, 200, "0 0 1 rg 10 10 50 50 re f");
    // Two identical links on one spot: both must be reported, not merged into one.
    for (int i = 0; i < 2; ++i) {
        writer.addAnnotation(
            0, writer.addObject("<< /Type /Annot /Subtype /Link /Rect [10 10 60 60]"
                                " /Border [0 0 0] /A << /S /URI /URI (http://a.example/) >> >>"));
    }
    TempDir dir;
    // The document is opened directly and not through PDF_Open, so the test has to make the engine
    // parameters and count the document itself.
    engine_parameters::beginOpen();
    engine_parameters::documentOpened();
    auto document = PdfDocument::open(test::savePdf(dir, "links.pdf", writer.bytes()).string(),
                                      std::nullopt, std::nullopt);
    ASSERT_TRUE(document);
    test::TraceDevice trace;
    ASSERT_TRUE(document->interpretPage(1, trace, 72));
    // Filtering the trace to these four calls keeps the check to their order: links come after the
    // page's drawing and before endPage.
    EXPECT_EQ(
        trace.calls({"startPage", "fill", "processLink", "endPage"}),
        (std::vector<std::string>{"startPage", "fill", "processLink", "processLink", "endPage"}))
        << trace.text();
    ASSERT_TRUE(document->pageLinks());
    EXPECT_EQ(document->currentPage(), 1);
    // The document has to go before documentClosed, which releases the engine parameters when the
    // last one is counted out.
    document.reset();
    engine_parameters::documentClosed();
}

TEST(Document, BlankPagesHoldOnlyClipsAndTheCropBoxAddsOne) {
    test::PdfWriter writer;
    writer.addPage(200, 300, "");
    writer.addPage(200, 300, "", {}, {.cropBox = test::Box{5, 5, 195, 295}});
    TempDir dir;
    ScopedDocument handle = test::openPdf(test::savePdf(dir, "blank.pdf", writer.bytes()));
    ASSERT_TRUE(handle);
    ScopedPageObject plain(PDF_GetPageObject(handle.get(), 1));
    ScopedPageObject cropped(PDF_GetPageObject(handle.get(), 2));
    ASSERT_TRUE(plain && cropped);
    // When the number of clips equals the number of items, the page holds nothing else.
    EXPECT_EQ(test::countKind(plain.get(), ITEM_CLIP), plain->itemCount);
    EXPECT_EQ(test::countKind(cropped.get(), ITEM_CLIP), cropped->itemCount);
    EXPECT_EQ(cropped->itemCount, plain->itemCount + 1);
    EXPECT_EQ(cropped->width, 200);  // the media box is the page; the crop box only clips
    EXPECT_EQ(cropped->height, 300);
}

TEST(Document, OddResolutionsCaptureWithoutFailing) {
    TempDir dir;
    const auto path = test::savePdf(dir, "one.pdf", onePagePdf());
    // Zero, negative and huge resolutions are accepted and reported back unchanged. Only 144 has
    // its width checked: 612 x 144 / 72 = 1224.
    for (int32_t resolution : {0, -72, 1, 144, 1000000}) {
        ScopedDocument handle = test::openPdf(path, nullptr, nullptr, resolution);
        ASSERT_TRUE(handle) << resolution;
        ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
        ASSERT_TRUE(page) << resolution;
        EXPECT_EQ(page->resolution, resolution);
        if (resolution == 144) {
            EXPECT_EQ(page->width, 1224);
        }
    }
}

TEST(Document, ConvertToHtmlFileDoesNothing) {
    // The result is 1 whatever the arguments are.
    EXPECT_EQ(PDF_ConvertToHtmlFile(0, 0, 0), 1);
    EXPECT_EQ(PDF_ConvertToHtmlFile(-1, 7, 123456), 1);
}

}  // namespace
}  // namespace docmint
