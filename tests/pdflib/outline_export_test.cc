#include "pdflib/outline_export.h"

#include "config/codepage.h"
#include "pdflib/scoped_handles.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/goo/GooString.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace docmint {
namespace {

using test::OutlineItem;
using test::PdfWriter;

class OutlineExport : public testing::Test {
protected:
    void SetUp() override { globalParams = std::make_unique<GlobalParams>(); }
    void TearDown() override { globalParams.reset(); }

    // A document of three empty pages, to which a test adds its outline.
    static PdfWriter threePages() {
        PdfWriter w;
        for (int i = 0; i < 3; ++i) w.addPage(612, 792, "");
        return w;
    }

    // Opens the fixture, runs the export and returns its result; the file's text goes to `text`.
    int32_t exportOutline(const PdfWriter &w, std::string &text) {
        std::filesystem::path pdf = settings_.dir() / "in.pdf";
        EXPECT_TRUE(w.save(pdf));
        PDFDoc doc(std::make_unique<GooString>(pdf.string()));
        EXPECT_TRUE(doc.isOk());
        char buffer[1024];
        int32_t result = writeOutlineFile(&doc, buffer, sizeof buffer, configuredCodePage());
        EXPECT_EQ(std::string(buffer), outlineFilePath()->string());
        text = test::readFile(*outlineFilePath());
        return result;
    }

    test::IsolatedSettings settings_;  // the private cache folder, where the file goes
};

TEST_F(OutlineExport, ThreeLevelsWithEveryKindOfDestination) {
    PdfWriter w = threePages();
    w.addNamedDest("intro", w.dest(2, "/Fit"));
    const std::string xyz = "/Dest [" + w.pageRef(1) + " /XYZ 72.5 700.9 null]";
    w.setOutline({
        {"Chapter 1",
         "/Dest " + w.dest(0, "/XYZ 100 200 2"),
         {{"Section 1.1", xyz, {{"Deep", ""}, {"Deeper", "/Dest /notAString"}}},
          {"Section 1.2", "/Dest (intro)"}}},
        {"Chapter 2", "/A << /S /GoTo /D [" + w.pageRef(2) + " /FitR 1.9 2 3 4.7] >>"},
        {"Missing name", "/Dest (nowhere)"},
        {"Dictionary", "/Dest << /D [" + w.pageRef(0) + " /FitH 300] >>"},
        {"Page number", "/Dest [1 /Fit]"},
        {"Not a page", "/Dest [/Page /Fit]"},
        {"\xC3\x9C"
         "ber",
         ""},  // stored as UTF-16 with a byte order mark
    });
    std::string text;
    EXPECT_EQ(exportOutline(w, text), 1);
    EXPECT_EQ(text,
              "Chapter 1<>,1,100,200,0,0,2,1,1,1\n"
              "\tSection 1.1<>,2,72,700,0,0,0,1,1,0\n"
              "\t\tDeep\n"
              "\t\tDeeper\n"
              "\tSection 1.2<>,3,0,0,0,0,0,0,0,0\n"
              "Chapter 2<>,3,1,4,3,2,0,0,0,0\n"  // left, top, right, bottom
              "Missing name\n"
              "Dictionary<>,1,0,300,0,0,0,0,1,0\n"
              "Page number<>,2,0,0,0,0,0,0,0,0\n"
              "Not a page<>,0,0,0,0,0,0,0,0,0\n"
              "\xC3\x9C"
              "ber\n");  // in the configured code page, UTF-8 by default
}

// The conversion's outline also follows a GoTo action to a named destination, the form LaTeX's
// bookmarks take, while the outline file keeps to destinations given as arrays.
TEST_F(OutlineExport, TheConversionFollowsActionsToNamedDestinations) {
    PdfWriter w = threePages();
    w.addNamedDest("section.2", w.dest(1, "/XYZ 72 500 null"));
    w.setOutline({{"Methods", "/A << /S /GoTo /D (section.2) >>"},
                  {"Nowhere", "/A << /S /GoTo /D (section.9) >>"},
                  {"Array", "/A << /S /GoTo /D [" + w.pageRef(2) + " /Fit] >>"}});
    std::string text;
    EXPECT_EQ(exportOutline(w, text), 1);
    EXPECT_EQ(text, "Methods\nNowhere\nArray<>,3,0,0,0,0,0,0,0,0\n");

    const std::filesystem::path pdf = settings_.dir() / "in.pdf";
    ScopedDocument document(PDF_Open(pdf.string().c_str(), nullptr, nullptr, 72));
    ASSERT_TRUE(document);
    const std::vector<OutlineEntry> entries = documentOutline(document.get());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].page, 2);
    EXPECT_EQ(entries[1].page, 0);
    EXPECT_EQ(entries[2].page, 3);
}

TEST_F(OutlineExport, TitlesEndAtTheirFirstZero) {
    PdfWriter w = threePages();
    // A flat outline of items given by their raw title values.
    const std::vector<std::string> titles = {"(A\\000B)", "<FEFF0041000000420043>", "<FEFF>", "5"};
    std::vector<int> numbers;
    for (size_t i = 0; i <= titles.size(); ++i) numbers.push_back(w.reserveObject());
    w.setObject(numbers[0], "<< /First " + PdfWriter::ref(numbers[1]) + " /Last " +
                                PdfWriter::ref(numbers.back()) + " /Count 4 >>");
    for (size_t i = 1; i <= titles.size(); ++i) {
        std::string body = "<< /Title " + titles[i - 1];
        if (i < titles.size()) body += " /Next " + PdfWriter::ref(numbers[i + 1]);
        w.setObject(numbers[i], body + " >>");
    }
    w.addCatalogEntries("/Outlines " + PdfWriter::ref(numbers[0]));
    std::string text;
    EXPECT_EQ(exportOutline(w, text), 1);
    EXPECT_EQ(text, "A\nA\n\n\n");  // a title that is not a string gives an empty line
}

TEST_F(OutlineExport, CyclesEndTheWalk) {
    PdfWriter w = threePages();
    std::vector<int> items = w.setOutline({{"A", "", {{"A1", ""}}}, {"B", ""}}, /*cyclic=*/true);
    // A1's children are its own ancestors: a cycle through "First".
    w.setObject(items[1], "<< /Title (A1) /Parent " + PdfWriter::ref(items[0]) + " /First " +
                              PdfWriter::ref(items[0]) + " /Last " + PdfWriter::ref(items[2]) +
                              " >>");
    std::string text;
    EXPECT_EQ(exportOutline(w, text), 1);
    EXPECT_EQ(text, "A\n\tA1\nB\n");
}

TEST_F(OutlineExport, AbsurdDepthIsCut) {
    PdfWriter w = threePages();
    constexpr int kLevels = 2000;
    std::vector<int> numbers;
    for (int i = 0; i <= kLevels; ++i) numbers.push_back(w.reserveObject());
    w.setObject(numbers[0], "<< /First " + PdfWriter::ref(numbers[1]) + " /Last " +
                                PdfWriter::ref(numbers[1]) + " /Count 1 >>");
    for (int i = 1; i <= kLevels; ++i) {
        std::string body = "<< /Title (x)";
        if (i < kLevels) {
            body += " /First " + PdfWriter::ref(numbers[i + 1]) + " /Last " +
                    PdfWriter::ref(numbers[i + 1]);
        }
        w.setObject(numbers[i], body + " >>");
    }
    w.addCatalogEntries("/Outlines " + PdfWriter::ref(numbers[0]));
    std::string text;
    EXPECT_EQ(exportOutline(w, text), 1);
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, static_cast<size_t>(kMaxOutlineDepth));
}

TEST_F(OutlineExport, NoOutlineRemovesTheOldFileAndStillGivesThePath) {
    struct Case {
        const char *name;
        const char *outlines;  // raw catalog entry, or empty
    };
    for (const Case &c : {Case{"NoOutlines", ""}, Case{"CountZero", "/Outlines << /Count 0 >>"},
                          Case{"CountNotInteger", "/Outlines << /Count 2.0 >>"},
                          Case{"OutlinesNotDict", "/Outlines 5"}}) {
        SCOPED_TRACE(c.name);
        test::writeFile(*outlineFilePath(), "old");
        PdfWriter w = threePages();
        if (c.outlines[0] != '\0') w.addCatalogEntries(c.outlines);
        std::string text;
        EXPECT_EQ(exportOutline(w, text), 0);
        EXPECT_FALSE(std::filesystem::exists(*outlineFilePath()));
    }
}

TEST_F(OutlineExport, BufferGetsThePathOnlyWhenItFits) {
    PdfWriter w = threePages();
    w.setOutline({{"A", ""}});
    std::filesystem::path pdf = settings_.dir() / "in.pdf";
    ASSERT_TRUE(w.save(pdf));
    PDFDoc doc(std::make_unique<GooString>(pdf.string()));
    const std::string path = outlineFilePath()->string();
    const int32_t length = static_cast<int32_t>(path.size());

    for (int32_t size : {1, 2, length - 1, length, length + 1, length + 40}) {
        SCOPED_TRACE(size);
        std::string buffer(static_cast<size_t>(length) + 64, '\x7F');  // marker
        EXPECT_EQ(writeOutlineFile(&doc, buffer.data(), size, configuredCodePage()), 1);
        if (size > length) {
            EXPECT_EQ(std::string(buffer.c_str()), path);
        } else {
            EXPECT_EQ(buffer[0], '\0');  // too small: an empty string, never a cut path
        }
        const size_t written = size > length ? path.size() + 1 : 1;
        EXPECT_EQ(buffer.substr(written), std::string(buffer.size() - written, '\x7F'));
    }
}

TEST_F(OutlineExport, UnwritableFileGivesZero) {
    PdfWriter w = threePages();
    w.setOutline({{"A", ""}});
    std::filesystem::path pdf = settings_.dir() / "in.pdf";
    ASSERT_TRUE(w.save(pdf));
    std::filesystem::create_directory(*outlineFilePath());  // a folder where the file should go
    PDFDoc doc(std::make_unique<GooString>(pdf.string()));
    char buffer[1024];
    // An outline that could not be written reports what no outline reports; the path is given.
    EXPECT_EQ(writeOutlineFile(&doc, buffer, sizeof buffer, configuredCodePage()), 0);
    EXPECT_EQ(std::string(buffer), outlineFilePath()->string());
    EXPECT_TRUE(std::filesystem::is_directory(*outlineFilePath()));
}

// The file goes to the user's private cache folder, made with mode 0700; a cache folder that is a
// link (or not the user's) is refused: nothing is written through it and the buffer gets an empty
// string.
TEST_F(OutlineExport, GoesToThePrivateCacheFolderOnly) {
    PdfWriter w = threePages();
    w.setOutline({{"A", ""}});
    std::string text;
    EXPECT_EQ(exportOutline(w, text), 1);
    const std::filesystem::path cache = settings_.dir() / "cache" / "docmint";
    EXPECT_EQ(*outlineFilePath(), cache / "outlines.txt");
    EXPECT_EQ(text, "A\n");
    EXPECT_EQ(std::filesystem::status(cache).permissions(), std::filesystem::perms::owner_all);

    std::filesystem::remove_all(cache);
    const std::filesystem::path elsewhere = settings_.dir() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, cache);
    EXPECT_FALSE(outlineFilePath());
    std::filesystem::path pdf = settings_.dir() / "in.pdf";
    PDFDoc doc(std::make_unique<GooString>(pdf.string()));
    char buffer[64];
    std::memset(buffer, 0x7F, sizeof buffer);
    EXPECT_EQ(writeOutlineFile(&doc, buffer, sizeof buffer, configuredCodePage()), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

}  // namespace
}  // namespace docmint
