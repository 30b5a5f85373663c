// The exported functions when memory runs out. This program replaces operator new with one that
// can be told to fail: for each call below, every allocation from the n-th on fails, for n = 0,
// 1, 2, ... until the call completes without meeting a failure. At every n the call must return
// its success or its documented failure result (nothing thrown across the boundary, no crash, no
// sanitizer report), and afterwards the library must work as before.
#include "docmint/pdflib.h"
#include "pdflib/scoped_handles.h"
#include "tests/pdflib/library_fixtures.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

namespace {

// Allocations that still succeed; negative: all do.
std::atomic<long> allocationsLeft{-1};
// Set when an allocation was refused.
std::atomic<bool> refused{false};

void *allocate(std::size_t size) {
    if (allocationsLeft.load() >= 0 && allocationsLeft.fetch_sub(1) <= 0) {
        refused = true;
        throw std::bad_alloc();
    }
    if (void *p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

void *allocateNoThrow(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return allocateNoThrow(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return allocateNoThrow(size);
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

// The engine is not written for allocation failures: it leaks what it held when one throws, and
// may leave the document it was reading damaged. Leaks with the engine on their stack are not
// reported here, nor the file name handed to the engine's document (lost when its constructor
// throws); leaks of the library's own code still are.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpoppler.so\n"
           "leak:docmint::PdfDocument::open\n";
}

namespace docmint {
namespace {

// The files and handles the calls work on: a two-page document with text, a square, a link and an
// outline, open with page 1 interpreted last.
class Library {
public:
    Library() {
        test::PdfWriter w;
        const int font = w.addStandardFont("Helvetica");
        for (int i = 0; i < 2; ++i) {
            w.addPage(200, 100, "BT /F1 12 Tf 10 50 Td (Memory) Tj ET 0 0 1 rg 10 10 30 20 re f",
                      {{"F1", font}});
        }
        w.addLinkAction(0, {10, 10, 60, 30}, test::PdfWriter::uriAction("http://a.example/"));
        w.setOutline({{"One", "/Dest " + w.dest(0)}});
        w.save(pdf);
        document = test::openPdf(pdf);
        page.reset(PDF_GetPageObject(document.get(), 1));
        bitmap.reset(PDF_GetPageBmp(document.get(), 1));
    }

    test::IsolatedSettings settings;  // cache folder (outline file), default code page
    // Names made before any allocation may fail.
    const std::string pdf = (settings.dir() / "in.pdf").string();
    const std::string textFile = (settings.dir() / "page.txt").string();
    const std::string svgFile = (settings.dir() / "page.svg").string();
    const std::string bmpFile = (settings.dir() / "page.bmp").string();
    ScopedDocument document;
    ScopedPageObject page;
    ScopedPageBitmap bitmap;
};

// One exported call: true when it gave its success result, false for its failure result; any
// other result fails the test.
struct BoundaryCall {
    const char *name;
    bool (*call)(Library &);
};

bool open(Library &library) {
    ScopedDocument document(PDF_Open(library.pdf.c_str(), nullptr, nullptr, 72));
    return document != nullptr;
}

bool pageObject(Library &library) {
    ScopedPageObject page(PDF_GetPageObject(library.document.get(), 1));
    return page != nullptr;
}

bool pageBitmap(Library &library) {
    ScopedPageBitmap bitmap(PDF_GetPageBmp(library.document.get(), 1));
    return bitmap != nullptr;
}

bool links(Library &library) {
    ScopedLinkList list(PDF_GetPageHtmLink(library.document.get(), 1));
    return list != nullptr;
}

bool text(Library &library) {
    const int32_t result = PDF_WriteToTXTFile(library.document.get(), 1, library.textFile.c_str());
    EXPECT_TRUE(result == 0 || result == -1) << result;
    return result == 0;
}

bool outline(Library &library) {
    char buffer[1024];
    const int32_t result = PDF_GetBookmark(library.document.get(), buffer, sizeof buffer);
    EXPECT_TRUE(result == 0 || result == 1) << result;
    return result == 1;
}

bool svg(Library &library) {
    const int32_t result = PDF_WriteToSVGFile(library.page.get(), library.svgFile.c_str());
    EXPECT_TRUE(result == 0 || result == 1) << result;
    return result == 1;
}

bool bmp(Library &library) {
    const int32_t result = PDF_WriteToBMPFile(library.bitmap.get(), library.bmpFile.c_str());
    EXPECT_TRUE(result == 0 || result == 1) << result;
    return result == 1;
}

class OutOfMemory : public testing::TestWithParam<BoundaryCall> {};

TEST_P(OutOfMemory, EveryCallReturnsItsResult) {
    Library library;
    ASSERT_TRUE(library.document && library.page && library.bitmap);
    const int32_t items = library.page->itemCount;
    const BoundaryCall &c = GetParam();

    for (long n = 0;; ++n) {
        refused = false;
        allocationsLeft = n;
        const bool succeeded = c.call(library);
        allocationsLeft = -1;
        if (!refused) {
            EXPECT_TRUE(succeeded) << c.name << ": fails with enough memory";
            break;
        }
        ASSERT_LT(n, 100000) << c.name;
    }

    // The library works as before. (The engine may leave the document it ran out of memory in
    // damaged, so a new one is opened.)
    ScopedDocument reopened = test::openPdf(library.pdf);
    ASSERT_TRUE(reopened);
    ScopedPageObject again(PDF_GetPageObject(reopened.get(), 1));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->itemCount, items);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, OutOfMemory,
    testing::Values(BoundaryCall{"Open", open}, BoundaryCall{"PageObject", pageObject},
                    BoundaryCall{"PageBitmap", pageBitmap}, BoundaryCall{"Links", links},
                    BoundaryCall{"Text", text}, BoundaryCall{"Outline", outline},
                    BoundaryCall{"Svg", svg}, BoundaryCall{"Bmp", bmp}),
    [](const testing::TestParamInfo<BoundaryCall> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace docmint
