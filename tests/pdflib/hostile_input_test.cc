// Files made to exhaust memory or time: each is captured through the library and must give a
// bounded result (or a clear failure) rather than a huge allocation, an overflow or a hang.
#include "capture/capture_device.h"
#include "capture/capture_surface.h"
#include "capture/image_pixels.h"
#include "capture/page_work.h"
#include "pdflib/document.h"
#include "tests/pdflib/library_fixtures.h"
#include "tests/support/fixture_pdfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <array>
#include <string>
#include <utility>
#include <vector>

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

// ---- Pictures

int64_t pixelsOf(const PictureItem *picture) {
    return int64_t{picture->bitmapHeader.width} * picture->bitmapHeader.height;
}

// Captures page 1 and returns it with the document's count of reduced pictures.
std::pair<ScopedPageObject, int64_t> captureCounting(const std::string &pdf) {
    test::TempDir dir;
    ScopedDocument handle = test::openPdf(test::savePdf(dir, "pictures.pdf", pdf));
    if (!handle) return {nullptr, 0};
    ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
    return {std::move(page), reducedPictureCount(handle.get())};
}

TEST(HostileInput, ShortStreamsKeepLittleMoreThanTheyGive) {
    // 10,000 x 10,000 samples declared, 100 bytes given: the padding is not kept at full size.
    const struct {
        const char *name;
        test::ImageSpec image;
    } cases[] = {
        {"rgb", {.width = 10000, .height = 10000, .data = std::string(100, '\x40')}},
        {"mask",
         {.width = 30000, .height = 30000, .data = std::string(100, '\x0F'), .imageMask = true}},
    };
    for (const auto &c : cases) {
        test::PdfWriter writer;
        const int image = writer.addImage(c.image);
        writer.addPage(200, 200, test::PdfWriter::drawImage("Im1", 0, 0, 200, 200), {},
                       {.xobjects = {{"Im1", image}}});
        auto [page, reduced] = captureCounting(writer.bytes());
        ASSERT_TRUE(page) << c.name;
        const auto found = test::pictures(page.get());
        ASSERT_EQ(found.size(), 1u) << c.name;
        // At most four pixels a sample given, and never less than 64 x 64 pixels' worth.
        EXPECT_LE(pixelsOf(found[0]), std::max<int64_t>(kMinReducedPixels, 4 * 800)) << c.name;
        EXPECT_EQ(found[0]->destWidth, 200) << c.name;
        EXPECT_EQ(reduced, 1) << c.name;
    }
}

TEST(HostileInput, OneImageDrawnManyTimesStaysWithinThePageBudget) {
    // 2000 x 2000 samples (4 Mi pixels) drawn twenty times: three draws fit whole, the next ones
    // get what is left, the rest is dropped.
    test::PdfWriter writer;
    std::string samples(2000 * 2000, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i % 2000 % 256);
    const int image = writer.addImage({.width = 2000,
                                       .height = 2000,
                                       .colorSpace = "/DeviceGray",
                                       .data = samples,
                                       .compress = true});
    std::string content;
    for (int i = 0; i < 20; ++i) content += test::PdfWriter::drawImage("Im1", i * 5, 0, 100, 100);
    writer.addPage(200, 200, content, {}, {.xobjects = {{"Im1", image}}, .compress = true});
    auto [page, reduced] = captureCounting(writer.bytes());
    ASSERT_TRUE(page);
    const auto found = test::pictures(page.get());
    ASSERT_GE(found.size(), 4u);
    int64_t kept = 0;
    for (const PictureItem *p : found) kept += pixelsOf(p);
    EXPECT_LE(kept, kPagePictureBudget);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pixelsOf(found[i]), 4000000) << i;
        // Every whole copy holds the image: column x of every row is x % 256.
        EXPECT_EQ(test::pixelAt(found[i], 300, 0)[0], 300 % 256) << i;
    }
    EXPECT_LT(pixelsOf(found[3]), 4000000);
    EXPECT_EQ(reduced, 20 - 3);  // reduced or dropped
}

TEST(HostileInput, StackedFiltersStopAtTheStreamsAllowance) {
    // 4000 x 4000 grey samples compressed twice: a few hundred bytes in the file that expand to
    // 16 MB. The stream may give about a megabyte; the rows after that are padding.
    test::PdfWriter writer;
    const std::string inner = test::PdfWriter::deflate(std::string(4000 * 4000, '\x7F'));
    const int image = writer.addImage({.width = 4000,
                                       .height = 4000,
                                       .colorSpace = "/DeviceGray",
                                       .data = test::PdfWriter::deflate(inner),
                                       .filter = "[/FlateDecode /FlateDecode]"});
    writer.addPage(200, 200, test::PdfWriter::drawImage("Im1", 0, 0, 200, 200), {},
                   {.xobjects = {{"Im1", image}}});
    auto [page, reduced] = captureCounting(writer.bytes());
    ASSERT_TRUE(page);
    const auto found = test::pictures(page.get());
    ASSERT_EQ(found.size(), 1u);
    const PictureItem *picture = found[0];
    EXPECT_EQ(reduced, 1);
    // The first row read (the top, stored last) is the image's grey; the bottom is padding, white
    // nudged to blue 250.
    const int rows = picture->bitmapHeader.height;
    EXPECT_EQ(test::pixelAt(picture, 0, rows - 1), (std::array<uint8_t, 4>{127, 127, 127, 0}));
    EXPECT_EQ(test::pixelAt(picture, 0, 0), (std::array<uint8_t, 4>{250, 255, 255, 0}));
}

TEST(HostileInput, PaintedPicturesAreBoundedToo) {
    // Paint mode keeps nothing, but decodes each picture within the same bound and paints it.
    test::PdfWriter writer;
    const int image = writer.addImage({.width = 10000,
                                       .height = 10000,
                                       .colorSpace = "/DeviceGray",
                                       .data = std::string(100, '\0')});
    std::string content;
    for (int i = 0; i < 50; ++i) content += test::PdfWriter::drawImage("Im1", 0, 0, 100, 100);
    writer.addPage(100, 100, content, {}, {.xobjects = {{"Im1", image}}});
    test::TempDir dir;
    ScopedDocument handle = test::openPdf(test::savePdf(dir, "paint.pdf", writer.bytes()));
    ScopedPageBitmap bitmap(PDF_GetPageBmp(handle.get(), 1));
    ASSERT_TRUE(bitmap);
    // The top left corner shows the black samples the stream gave.
    EXPECT_EQ(handle->device->surface().canvasPixel(0, 0), 0u);
    EXPECT_GT(reducedPictureCount(handle.get()), 0);
}

// ---- Characters beyond U+FFFF

// A page in Helvetica whose ToUnicode map gives "A" the emoji U+1F600 and "B" the ideograph
// U+2000B, both beyond the Basic Multilingual Plane.
std::string nonBmpPdf(const std::string &content) {
    test::PdfWriter writer;
    const int toUnicode = writer.addStream(
        "",
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "2 beginbfchar <41> <D83DDE00> <42> <D840DC0B> endbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end");
    const int font = writer.addObject(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
        "/ToUnicode " +
        test::PdfWriter::ref(toUnicode) + " >>");
    writer.addPage(612, 792, content, {{"F1", font}});
    return writer.bytes();
}

TEST(HostileInput, CharactersBeyondTheBasicPlaneKeepTheirPlane) {
    test::IsolatedSettings settings;  // UTF-8
    const auto path = settings.dir() / "emoji.pdf";
    test::writeFile(path, nonBmpPdf("BT /F1 12 Tf 72 700 Td (AB) Tj ET"));
    ScopedDocument handle = test::openPdf(path);
    ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
    ASSERT_TRUE(page);
    // Each character is one text item of a surrogate pair.
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < page->itemCount; ++i) {
        const TextItem *text = page->items[i]->text;
        if (page->items[i]->kind != ITEM_TEXT) continue;
        std::u16string units;
        for (int32_t k = 0; k < text->charCount; ++k)
            units += static_cast<char16_t>(text->chars[2 * k] | text->chars[2 * k + 1] << 8);
        texts.push_back(units);
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"\U0001F600", u"\U0002000B"}));

    const std::string utf8 = "\xF0\x9F\x98\x80\xF0\xA0\x80\x8B";
    const auto text = settings.dir() / "emoji.txt";
    ASSERT_EQ(PDF_WriteToTXTFile(handle.get(), 1, text.c_str()), 0);
    EXPECT_EQ(test::readFile(text), utf8 + "\n\n");
    const auto svg = settings.dir() / "emoji.svg";
    ASSERT_EQ(PDF_WriteToSVGFile(page.get(), svg.c_str()), 1);
    const std::string written = test::readFile(svg);
    EXPECT_NE(written.find(">\xF0\x9F\x98\x80</text>"), std::string::npos);
    EXPECT_NE(written.find(">\xF0\xA0\x80\x8B</text>"), std::string::npos);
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

// ---- The work of one page

struct PageWorkCase {
    const char *name;
    std::string (*pdf)();
    bool cut;          // the page is counted as cut short
    int minPolygons;   // at least these many polygons recorded
    int maxPolygons;   // and at most these many
    int lines;         // line items recorded, -1: not checked
    int minTextItems;  // at least these many text items
};

const PageWorkCase kPageWorkCases[] = {
    // 2^40 fills asked for, 40 forms deep: cut short at the depth and the budget, with a bounded
    // page.
    {"forms nested 40 deep", [] { return test::nestedFormsPdf(40); }, true, 0,
     static_cast<int>(kMaxPageItems), -1, 0},
    // 2^20 fills, 20 forms deep: within the depth, cut short at the budget.
    {"forms nested 20 deep", [] { return test::nestedFormsPdf(20); }, true, 1000, 1 << 20, -1, 0},
    // 2^10 fills: a real page, drawn whole.
    {"forms nested 10 deep", [] { return test::nestedFormsPdf(10); }, false, 1024, 1024, -1, 0},
    // Cells a hundredth of a point: one flat fill.
    {"tiling cells of 0.01 pt", [] { return test::tiledPatternPdf(0.01); }, false, 1, 1, -1, 0},
    // 306 x 396 cells of 2 points: more than a fill draws cell by cell, one flat fill.
    {"tiling cells of 2 pt", [] { return test::tiledPatternPdf(2); }, false, 1, 1, -1, 0},
    // 31 x 40 cells of 20 points: each drawn (and one more row and column the clip touches).
    {"tiling cells of 20 pt", [] { return test::tiledPatternPdf(20); }, false, 31 * 40, 32 * 41, -1,
     0},
    {"100,000 line strokes", [] { return test::lineStrokesPdf(100000); }, false, 0, 0, 100000, 0},
    {"10,000 text runs", [] { return test::textRunsPdf(10000); }, false, 0, 0, 0, 10000},
};

void PrintTo(const PageWorkCase &c, std::ostream *os) { *os << c.name; }

class PageWorkTest : public testing::TestWithParam<PageWorkCase> {};

TEST_P(PageWorkTest, RealPagesAreWholeAndOthersBounded) {
    const PageWorkCase &c = GetParam();
    test::TempDir dir;
    ScopedDocument handle = test::openPdf(test::savePdf(dir, "work.pdf", c.pdf()));
    ASSERT_TRUE(handle);
    ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
    ASSERT_TRUE(page);
    EXPECT_EQ(cutPageCount(handle.get()), c.cut ? 1 : 0);
    EXPECT_LE(page->itemCount, kMaxPageItems + 2);
    const int polygons = test::countKind(page.get(), ITEM_POLYGON);
    EXPECT_GE(polygons, c.minPolygons);
    EXPECT_LE(polygons, c.maxPolygons);
    if (c.lines >= 0 && c.minPolygons == 0)
        EXPECT_EQ(test::countKind(page.get(), ITEM_LINE), c.lines);
    EXPECT_GE(test::countKind(page.get(), ITEM_TEXT), c.minTextItems);
    // The budget is the page's: the next capture starts afresh.
    ScopedPageObject again(PDF_GetPageObject(handle.get(), 1));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->itemCount, page->itemCount);
    EXPECT_EQ(cutPageCount(handle.get()), c.cut ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(HostileInput, PageWorkTest, testing::ValuesIn(kPageWorkCases),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(HostileInput, AStopEndsThePageUnderWay) {
    // Pages that would run for long: the stop ends each at once, and is not a page cut short.
    const std::string pdfs[] = {test::nestedFormsPdf(12), test::textOperatorsPdf(20000),
                                test::tiledPatternPdf(20)};
    for (const std::string &pdf : pdfs) {
        test::TempDir dir;
        ScopedDocument handle = test::openPdf(test::savePdf(dir, "stop.pdf", pdf));
        ASSERT_TRUE(handle);
        std::atomic<bool> stop{true};
        setStopFlag(handle.get(), &stop);
        ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
        ASSERT_TRUE(page);
        EXPECT_LE(page->itemCount, 1);  // the page rectangle's clip at most
        EXPECT_EQ(cutPageCount(handle.get()), 0);
        stop = false;
        ScopedPageObject whole(PDF_GetPageObject(handle.get(), 1));
        ASSERT_TRUE(whole);
        EXPECT_GT(whole->itemCount, 100);
        setStopFlag(handle.get(), nullptr);
    }
}

}  // namespace
}  // namespace docmint
