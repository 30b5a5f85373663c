// Damaged documents: a few hundred variants of small fixtures (cut short at many offsets, bytes
// changed, the cross-reference table removed) go through open, every page's capture and close.
// Whatever the engine makes of them, nothing may crash, leak or hang (the sanitizers watch).
#include "tests/pdflib/library_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace docmint {
namespace {

// Builds three documents that cover different parts of the reader: page text, strokes, fills, a
// clip and a rotated page with a crop box, then image streams with compression switched on, then a
// link annotation. Damage can therefore land in fonts, stream data or annotation objects.
std::vector<std::string> fixtures() {
    std::vector<std::string> all;
    {
        test::PdfWriter writer;
        const int font = writer.addStandardFont("Helvetica");
        writer.addPage(300, 200,
                       "BT /F1 12 Tf 20 150 Td (Damaged) Tj ET 1 0 0 RG 2 w 10 10 m 200 100 l S "
                       "0 1 0 rg 50 50 40 40 re f",
                       {{"F1", font}});
        writer.addPage(200, 300, "q 10 10 100 100 re W n 0 0 1 rg 0 0 200 300 re f Q", {},
                       {.cropBox = test::Box{5, 5, 195, 295}, .rotate = 90});
        all.push_back(writer.bytes());
    }
    {
        test::PdfWriter writer;
        const int mask = writer.addStream(
            "/Type /XObject /Subtype /Image /ImageMask true /Width 8 /Height 2", "\x0F\xF0");
        // The pixel data holds zero bytes, so the string is built with its length, 2 x 2 pixels x
        // 3 bytes = 12. Built from the literal alone it would end after the first byte.
        const int rgb = writer.addStream(
            "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
            "/BitsPerComponent 8",
            std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12), true);
        writer.addPage(200, 200, "q 40 0 0 20 10 30 cm /M Do Q q 0 40 -40 0 100 100 cm /I Do Q", {},
                       {.xobjects = {{"M", mask}, {"I", rgb}}, .compress = true});
        all.push_back(writer.bytes());
    }
    {
        test::PdfWriter writer;
        writer.addPage(200, 200, "0 0 1 rg 10 10 50 50 re f");
        writer.addAnnotation(0,
                             writer.addObject("<< /Type /Annot /Subtype /Link /Rect [10 10 60 60] "
                                              "/A << /S /URI /URI (http://example.com/) >> >>"));
        all.push_back(writer.bytes());
    }
    return all;
}

// Returns damaged copies and leaves `pdf` as it was. The cuts and byte changes alone give 80
// variants per document. `pdf` must not be empty, because its size is used as a divisor below.
std::vector<std::string> damagedVariants(const std::string &pdf) {
    std::vector<std::string> variants;
    constexpr int kCuts = 40, kChanges = 40;
    // Dividing by kCuts + 1 spreads the cuts evenly and keeps the last one short of the full file:
    // 4100 bytes are cut at 100, 200 and so on up to 4000.
    for (int i = 1; i <= kCuts; ++i)
        variants.push_back(pdf.substr(0, pdf.size() * i / (kCuts + 1)));
    uint32_t state = 12345;  // a fixed sequence: the same variants every run
    // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
    // platform.
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int i = 0; i < kChanges; ++i) {
        std::string changed = pdf;
        const int count = 1 + static_cast<int>(next() % 4);
        for (int k = 0; k < count; ++k) {
            const size_t at = next() % changed.size();
            // The mask is between 1 and 255, never 0, so each step really changes the byte it
            // picks.
            changed[at] = static_cast<char>(changed[at] ^ (1 + next() % 255));
        }
        variants.push_back(std::move(changed));
    }
    const size_t xref = pdf.rfind("xref\n"), trailer = pdf.rfind("trailer");
    if (xref != std::string::npos && trailer != std::string::npos && trailer > xref) {
        std::string noTable = pdf;
        noTable.erase(xref, trailer - xref);
        variants.push_back(noTable);
        variants.push_back(pdf.substr(0, xref));  // no table, no trailer
    }
    return variants;
}

TEST(DamagedFiles, OpenCaptureAndCloseNeverFail) {
    test::TempDir dir;
    const auto path = dir / "damaged.pdf";
    int opened = 0, total = 0;
    for (const std::string &pdf : fixtures()) {
        for (const std::string &variant : damagedVariants(pdf)) {
            ++total;
            test::writeFile(path, variant);
            // The handle lives for one round of the loop, so the document is closed before the
            // next variant overwrites the same path.
            ScopedDocument handle = test::openPdf(path);
            // Refusing a damaged file is a valid outcome, and so is a page that yields no object
            // below. Only what is returned gets checked.
            if (!handle) continue;
            ++opened;
            const int32_t pages = PDF_GetPageCount(handle.get());
            EXPECT_GE(pages, 0);
            for (int32_t page = 1; page <= pages; ++page) {
                ScopedPageObject object(PDF_GetPageObject(handle.get(), page));
                if (object) {
                    EXPECT_EQ(object->pageNumber, page);
                }
            }
        }
    }
    // Three fixtures with at least 80 variants each give 240 or more. With 240, more than 60 must
    // open, so the test cannot pass by having every file refused at the door.
    EXPECT_GT(total, 200);
    EXPECT_GT(opened, total / 4);  // the engine repairs much of the damage
}

}  // namespace
}  // namespace docmint
