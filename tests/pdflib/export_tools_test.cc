// The exports checked against tools written elsewhere: the text export against pdftotext's words,
// the SVG export rendered by rsvg-convert against the page, the page bitmap against Poppler's own
// rendering (pdftoppm).
#include "docmint/pdflib.h"
#include "tests/pdflib/library_fixtures.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::PdfWriter;
using test::runProcess;

// Share of pdftotext's words that the text export must contain.
constexpr double kMinWordCoverage = 0.98;
// Pixels of the page bitmap that must match Poppler's rendering, and the per-channel tolerance.
constexpr double kMinMatchingPixels = 0.95;
// The limit is inclusive and holds for each channel on its own: a channel that is off by 24 still
// matches, and one that is off by 25 makes the whole pixel a mismatch.
constexpr int kChannelTolerance = 24;

// An RGB picture, rows top to bottom.
struct Picture {
    // The pixel data is tightly packed, 3 * width * height bytes with no padding between rows.
    // Both readers below fill it that way, and at() relies on it without checking its arguments.
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t *at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    // One dark channel is enough, so strong colours count as well as greys: yellow (255, 204, 0)
    // is ink because of its blue, while (200, 200, 200) is still background.
    bool ink(int x, int y) const {
        const uint8_t *p = at(x, y);
        return p[0] < 200 || p[1] < 200 || p[2] < 200;
    }
};

// A binary PPM (P6, maxval 255) as pdftoppm writes it.
std::optional<Picture> readPpm(const fs::path &path) {
    // The header is parsed through a stream over the same bytes, and the pixels are then copied
    // from the string by offset. Formatted reads would skip pixel bytes that happen to look like
    // blanks.
    std::string bytes = test::readFile(path);
    std::istringstream in(bytes);
    std::string magic;
    int maxValue = 0;
    Picture picture;
    in >> magic >> picture.width >> picture.height >> maxValue;
    // An empty or foreign file leaves the magic unequal to P6 and is turned away here, before any
    // size is computed from the header.
    if (magic != "P6" || maxValue != 255 || picture.width <= 0 || picture.height <= 0)
        return std::nullopt;
    // After the maximum value the stream stands on the single blank that ends the header. Exactly
    // one byte is skipped, since the next one may already be a pixel that looks like a blank.
    const size_t start = static_cast<size_t>(in.tellg()) + 1;
    const size_t size = static_cast<size_t>(picture.width) * picture.height * 3;
    // A truncated file is rejected, whereas bytes after the last pixel are ignored.
    if (bytes.size() < start + size) return std::nullopt;
    picture.rgb.assign(bytes.begin() + start, bytes.begin() + start + size);
    return picture;
}

// A 24-bit bottom-up BMP file as the export writes it.
std::optional<Picture> readBmp(const fs::path &path) {
    // The file header takes 14 bytes and the info header 40, so from 54 bytes on each fixed offset
    // read below lies inside the string.
    std::string bytes = test::readFile(path);
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return std::nullopt;
    // Reads a little-endian number, starting with its highest byte: 36 00 00 00 in hex gives 54.
    // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended where char is
    // signed.
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    const uint32_t offset = u32(10);
    Picture picture;
    picture.width = static_cast<int>(u32(18));
    picture.height = static_cast<int>(u32(22));
    // The four bytes at 28 hold the bit count in their low half and the start of the compression
    // field in their high half, so the value is cut to 16 bits before the comparison.
    if (static_cast<uint16_t>(u32(28)) != 24) return std::nullopt;
    // BMP rows are padded to a multiple of four bytes: 301 pixels need 903 bytes and take 904,
    // while 300 pixels need 900 and get no padding.
    const size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) / 4 * 4;
    if (bytes.size() < offset + stride * picture.height) return std::nullopt;
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y) {
        // The file stores the bottom row first, so picture row 0 comes from the last stored row.
        // Without this turn the comparison with Poppler would see the page upside down.
        const char *row = bytes.data() + offset + stride * (picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x) {
            uint8_t *p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            // The file keeps blue, green, red; the order is swapped to match Picture and the PPM
            // reader.
            p[0] = static_cast<uint8_t>(row[x * 3 + 2]);
            p[1] = static_cast<uint8_t>(row[x * 3 + 1]);
            p[2] = static_cast<uint8_t>(row[x * 3]);
        }
    }
    return picture;
}

// Poppler's rendering of one page at 72 dpi.
std::optional<Picture> popplerRendering(const fs::path &pdf, int page, const fs::path &dir,
                                        std::vector<std::string> extra = {}) {
    // The output name is fixed, so a second rendering into the same directory replaces the first
    // file. The picture is read into memory before returning, and callers can reuse or drop the
    // directory afterwards.
    fs::create_directories(dir);
    std::vector<std::string> argv = {
        "pdftoppm",           "-r",         "72", "-f", std::to_string(page), "-l",
        std::to_string(page), "-singlefile"};
    // Extra options go before the two paths, because pdftoppm takes the PDF and the output root as
    // its last arguments. With -singlefile it adds no page number to the root, hence the plain
    // poppler.ppm below.
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(pdf.string());
    argv.push_back((dir / "poppler").string());
    if (!runProcess(argv).ok()) return std::nullopt;
    return readPpm(dir / "poppler.ppm");
}

// Words (runs of non-blank characters) with Latin ligatures spelt out.
std::map<std::string, int> words(const std::string &text) {
    // Each ligature is one character of three UTF-8 bytes. Either tool may write the ligature or
    // its letters, so both sides are brought to the letters before words are compared.
    static const std::pair<const char *, const char *> kLigatures[] = {{"\xEF\xAC\x80", "ff"},
                                                                       {"\xEF\xAC\x81", "fi"},
                                                                       {"\xEF\xAC\x82", "fl"},
                                                                       {"\xEF\xAC\x83", "ffi"},
                                                                       {"\xEF\xAC\x84", "ffl"}};
    std::string spelt = text;
    for (const auto &[ligature, letters] : kLigatures) {
        for (size_t at = spelt.find(ligature); at != std::string::npos;
             at = spelt.find(ligature, at)) {
            // The 3 is the byte length of a ligature. The search resumes at the same position,
            // which cannot loop because the letters put in contain no ligature.
            spelt.replace(at, 3, letters);
        }
    }
    std::map<std::string, int> out;
    std::istringstream in(spelt);
    // Repeated words are counted, not merged: "a b a" gives a = 2 and b = 1.
    for (std::string word; in >> word;) ++out[word];
    return out;
}

// Compares the texts as bags of words, so reading order does not matter and additional words in
// ours cost nothing. With the reference "the the cat" and ours "the cat", "the" is found once out
// of twice and the result is 2 / 3.
double wordCoverage(const std::string &ours, const std::string &reference) {
    const std::map<std::string, int> mine = words(ours);
    int total = 0, found = 0;
    for (const auto &[word, count] : words(reference)) {
        total += count;
        auto it = mine.find(word);
        found += std::min(count, it == mine.end() ? 0 : it->second);
    }
    // A page without words in the reference counts as fully covered, which also avoids dividing by
    // zero.
    return total == 0 ? 1.0 : static_cast<double>(found) / total;
}

fs::path samplePdf() { return test::sourceDir() / "examples" / "sample.pdf"; }

class ExportTools : public testing::Test {
protected:
    test::IsolatedSettings settings_;  // default code page (UTF-8), private program folder
};

TEST_F(ExportTools, TextCoversPdftotextWords) {
    if (!test::haveProgram("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    std::vector<fs::path> documents = {samplePdf()};
    // A second producer's layout: a web page through the office suite, when it is installed.
    const std::string html =
        "<html><body><h1>Quarterly report</h1><p>Revenue grew by 12% over the previous quarter, "
        "driven by strong demand in the northern region and a successful product launch.</p>"
        "<table border=1><tr><td>Region</td><td>Sales</td><td>Change</td></tr>"
        "<tr><td>North</td><td>1,250</td><td>+18%</td></tr><tr><td>South</td><td>980</td>"
        "<td>-3%</td></tr></table><ul><li>Hiring finished ahead of plan.</li>"
        "<li>Costs stayed flat.</li></ul><p>Outlook: we expect steady growth.</p></body></html>";
    // The directory has to exist before the conversion is asked to put its result there. If the
    // conversion yields nothing, the test goes on with the sample document alone.
    fs::create_directory(settings_.dir() / "office");
    if (auto office = test::officeToPdf(html, "html", settings_.dir() / "office"))
        documents.push_back(*office);

    // Records in the test report whether one or two documents were checked, since a missing office
    // suite does not skip the test.
    RecordProperty("documents", static_cast<int>(documents.size()));
    for (const fs::path &pdf : documents) {
        ScopedDocument handle(PDF_Open(pdf.c_str(), nullptr, nullptr, 72));
        ASSERT_NE(handle, nullptr) << pdf;
        ASSERT_GT(PDF_GetPageCount(handle.get()), 0);
        // Pages are numbered from 1, both in the library calls and in pdftotext's -f and -l, so
        // the same number selects the page on both sides.
        for (int32_t page = 1; page <= PDF_GetPageCount(handle.get()); ++page) {
            SCOPED_TRACE(pdf.filename().string() + " page " + std::to_string(page));
            ScopedPageObject captured(PDF_GetPageObject(handle.get(), page));
            ASSERT_NE(captured, nullptr);
            // The same file name serves each page in turn, so the text must be read back before
            // the next round of the loop.
            const fs::path out = settings_.dir() / "page.txt";
            // The text export reports success as 0, unlike the SVG and bitmap exports below, which
            // are expected to return 1.
            ASSERT_EQ(PDF_WriteToTXTFile(handle.get(), page, out.c_str()), 0);
            auto reference = test::pdfToText(
                pdf, {"-enc", "UTF-8", "-f", std::to_string(page), "-l", std::to_string(page)});
            ASSERT_TRUE(reference.has_value());
            // On short pages one word decides: 49 of 50 words is exactly 0.98 and passes, 48 of 49
            // is about 0.9796 and fails.
            EXPECT_GE(wordCoverage(test::readFile(out), *reference), kMinWordCoverage);
        }
    }
}

// Ink cells (kCell pixels square) of a picture.
constexpr int kCell = 8;
// A single ink pixel marks its whole cell: pixel (17, 9) sets column 2, row 1. Pixels beyond the
// grid are ignored, and a picture smaller than the grid leaves the remaining cells empty, so
// pictures of slightly different size can share one grid.
std::vector<bool> inkCells(const Picture &picture, int columns, int rows) {
    std::vector<bool> cells(static_cast<size_t>(columns) * rows, false);
    for (int y = 0; y < std::min(picture.height, rows * kCell); ++y) {
        for (int x = 0; x < std::min(picture.width, columns * kCell); ++x) {
            if (picture.ink(x, y))
                cells[static_cast<size_t>(y / kCell) * columns + x / kCell] = true;
        }
    }
    return cells;
}

TEST_F(ExportTools, SvgRendersWithThePageGeometry) {
    if (!test::haveProgram("rsvg-convert") || !test::haveProgram("pdftoppm")) {
        GTEST_SKIP() << "rsvg-convert or pdftoppm is not installed";
    }
    // Opened at 72 dots per inch, the resolution popplerRendering uses, so that captured units and
    // rendered pixels have the same scale.
    ScopedDocument handle(PDF_Open(samplePdf().c_str(), nullptr, nullptr, 72));
    ASSERT_NE(handle, nullptr);
    ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
    ASSERT_NE(page, nullptr);
    const fs::path svg = settings_.dir() / "page.svg";
    ASSERT_EQ(PDF_WriteToSVGFile(page.get(), svg.c_str()), 1);

    // The export is rendered as it is written.
    EXPECT_NE(test::readFile(svg).find("font-family=\"\xE5\xAE\x8B\xE4\xBD\x93\""),
              std::string::npos);

    // Rendered at one pixel per unit onto a page of the captured size.
    const fs::path rendered = settings_.dir() / "svg.pdf";
    // Both resolutions are set to 72 so that one SVG unit becomes one point of the PDF, which
    // Poppler then draws as one pixel. The page size comes from the capture, not from the SVG's
    // own extent.
    auto rsvg =
        runProcess({"rsvg-convert", "-f", "pdf", "-d", "72", "-p", "72", "--page-width",
                    std::to_string(page->width) + "px", "--page-height",
                    std::to_string(page->height) + "px", "-o", rendered.string(), svg.string()});
    ASSERT_TRUE(rsvg.ok()) << rsvg.err;
    // The two renderings need separate directories, because both are written under the same file
    // name.
    auto fromSvg = popplerRendering(rendered, 1, settings_.dir() / "svg");
    auto original = popplerRendering(samplePdf(), 1, settings_.dir() / "page");
    ASSERT_TRUE(fromSvg && original);
    // One pixel of difference is allowed for rounding on the way through the intermediate PDF.
    EXPECT_NEAR(fromSvg->width, original->width, 1);
    EXPECT_NEAR(fromSvg->height, original->height, 1);

    // Where the SVG puts ink, the page has ink (within a cell), and most of the page's ink is
    // there (pictures are not exported, and the text is drawn in another face).
    const int columns = original->width / kCell, rows = original->height / kCell;
    // Both pictures are laid on the original's grid, so one index means the same place in both.
    // Partial cells at the right and bottom are left out: a width of 595 gives 74 columns and
    // ignores the last 3 pixels.
    const std::vector<bool> svgCells = inkCells(*fromSvg, columns, rows);
    const std::vector<bool> pageCells = inkCells(*original, columns, rows);
    // Looks at the cell and its eight neighbours, so ink may lie up to 15 pixels away along an
    // axis and still be found. The bounds are tested before indexing, as cells at the border have
    // fewer neighbours.
    auto near = [&](const std::vector<bool> &cells, int cx, int cy) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (x >= 0 && y >= 0 && x < columns && y < rows &&
                    cells[static_cast<size_t>(y) * columns + x])
                    return true;
            }
        }
        return false;
    };
    // Two shares are counted, one in each direction: ink the SVG put where the page has none, and
    // ink of the page the SVG lacks. Either count alone would miss one kind of error.
    int svgInk = 0, svgOnPage = 0, pageInk = 0, pageInSvg = 0;
    for (int cy = 0; cy < rows; ++cy) {
        for (int cx = 0; cx < columns; ++cx) {
            const size_t i = static_cast<size_t>(cy) * columns + cx;
            if (svgCells[i]) {
                ++svgInk;
                svgOnPage += near(pageCells, cx, cy);
            }
            if (pageCells[i]) {
                ++pageInk;
                pageInSvg += near(svgCells, cx, cy);
            }
        }
    }
    // An almost empty SVG would make the shares meaningless, or divide by zero, so the test stops
    // here.
    ASSERT_GT(svgInk, 100);
    std::printf("svg ink cells %d, on page %d; page ink cells %d, in svg %d\n", svgInk, svgOnPage,
                pageInk, pageInSvg);
    // With 200 inked SVG cells, at most 10 may have no page ink nearby.
    EXPECT_GE(static_cast<double>(svgOnPage) / svgInk, 0.95);
    EXPECT_GE(static_cast<double>(pageInSvg) / pageInk, 0.80);
}

TEST_F(ExportTools, BitmapOfAVectorPageMatchesPoppler) {
    if (!test::haveProgram("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
    PdfWriter w;
    // The content mixes fills by both winding rules, strokes of two widths, a curve and closed
    // outlines. At 72 dots per inch the page comes to 300 x 200 pixels.
    w.addPage(
        300, 200,
        "1 0 0 rg 20 20 100 60 re f "
        "0 0.5 0 rg 150 30 m 280 40 l 200 150 l h f "
        "0 0 1 RG 4 w 10 190 m 290 110 l S "
        "0.2 0.2 0.2 RG 1 w 30 100 m 130 100 l 130 180 l 30 180 l h S "
        "1 0.8 0 rg 60 140 m 100 140 100 170 80 185 c 60 170 l h f "
        "0 0 0 rg 200 170 m 210 190 l 220 170 l 230 190 l 240 170 l 260 190 l 260 160 l h f*");
    const fs::path pdf = settings_.dir() / "vector.pdf";
    ASSERT_TRUE(w.save(pdf));
    ScopedDocument handle(PDF_Open(pdf.c_str(), nullptr, nullptr, 72));
    ASSERT_NE(handle, nullptr);
    PageBitmap *bitmap = PDF_GetPageBmp(handle.get(), 1);
    ASSERT_NE(bitmap, nullptr);
    const fs::path bmp = settings_.dir() / "page.bmp";
    ASSERT_EQ(PDF_WriteToBMPFile(bitmap, bmp.c_str()), 1);
    // The bitmap is released as soon as it is on disk; from here on only the written file is
    // compared.
    PDF_DestroyPageBmp(bitmap);

    auto ours = readBmp(bmp);
    // Smoothing is switched off in Poppler because blended edge pixels would differ from hard
    // edges by more than the tolerance.
    auto poppler = popplerRendering(pdf, 1, settings_.dir(), {"-aa", "no", "-aaVector", "no"});
    ASSERT_TRUE(ours && poppler);
    // Equal sizes are a precondition of the loop, which uses the coordinates of one picture to
    // index the other without a check.
    ASSERT_EQ(ours->width, poppler->width);
    ASSERT_EQ(ours->height, poppler->height);
    int matching = 0, ink = 0, inkMatching = 0;
    for (int y = 0; y < ours->height; ++y) {
        for (int x = 0; x < ours->width; ++x) {
            const uint8_t *a = ours->at(x, y), *b = poppler->at(x, y);
            const bool same = std::abs(a[0] - b[0]) <= kChannelTolerance &&
                              std::abs(a[1] - b[1]) <= kChannelTolerance &&
                              std::abs(a[2] - b[2]) <= kChannelTolerance;
            matching += same;
            // A pixel inked in either picture counts, so a shape that is missing, added or moved
            // lowers the share wherever the two disagree.
            if (ours->ink(x, y) || poppler->ink(x, y)) {
                ++ink;
                inkMatching += same;
            }
        }
    }
    // Of 60,000 pixels 3,000 may differ, half the area of the 100 x 60 rectangle. A thin line
    // could vanish within that margin, which is why the ink is also judged separately.
    const double all = static_cast<double>(matching) / (ours->width * ours->height);
    std::printf("matching %.4f, ink %d matching %.4f\n", all, ink,
                static_cast<double>(inkMatching) / ink);
    EXPECT_GE(all, kMinMatchingPixels);
    // The drawn shapes themselves, not only the white around them.
    EXPECT_GE(static_cast<double>(inkMatching) / ink, 0.90);
}

}  // namespace
}  // namespace docmint
