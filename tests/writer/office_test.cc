// The document scrivex writes, in each of its formats, read back by a real word processor: headless
// LibreOffice turns it into plain text, a PDF and a flat OpenDocument file, which are checked for
// the text in order, the pictures, the lines and the place of a text box on the page. One document
// a format carries all the checks, since each conversion takes seconds.
#include "interchange/interchange_file.h"
#include "config/output_units.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"
#include "tests/writer/sample_chain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// Points per output unit (at every zoom), and points per inch.
constexpr double kPointsPerUnit = 0.29;
constexpr double kPointsPerInch = 72;
// How far (inches) a shape may lie from its place: LibreOffice rounds to 1/10000 inch.
constexpr double kShapeTolerance = 0.002;
// How far (points) a text box's first word may land from where the PDF had it.
constexpr double kPositionTolerance = 1.5;

// Converts `doc` with headless LibreOffice into `format` in `outDir`; the result's path, or empty.
fs::path convertWithOffice(const fs::path &doc, const std::string &format,
                           const std::string &extension, const fs::path &profile,
                           const fs::path &outDir) {
    test::ProcessResult run = test::runProcess(
        {"soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile.string(),
         "--convert-to", format, "--outdir", outDir.string(), doc.string()},
        {{}, {"HOME=" + profile.string()}});
    fs::path out = outDir / (doc.stem().string() + "." + extension);
    if (!run.ok() || !fs::exists(out)) {
        ADD_FAILURE() << "LibreOffice could not convert the document to " << format << ": "
                      << run.err;
        return {};
    }
    return out;
}

struct Format {
    const char *name;
    const char *extension;
    std::vector<std::string> options;  // of scrivex
};

class OfficeReadsDocument : public testing::TestWithParam<Format> {};

TEST_P(OfficeReadsDocument, TextPicturesLinesAndTextBoxPositions) {
    if (!test::haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    test::IsolatedSettings settings;
    test::writeFile(settings.dir() / "program" / "config.ini", "[Docmint]\nCodePage=CP1252\n");

    // Page 1 flows its text; page 2 places it in text boxes.
    std::vector<PageLayout> chain;
    {
        std::vector<LayoutEntry> e;
        e.push_back(test::samplePicture(1200, 150, 450, 300, 30, 20, 32, 0x000000FF));
        e.push_back(test::sampleLine(150, 600, 1500, 0, 8, 0x00FF0000));
        e.push_back(test::sampleText(150, 100, 50, "Alpha opens the page", kFlagBold, 0x000000C0));
        e.push_back(test::sampleText(300, 400, 50, "\n\nBravo caf\xe9 {x}", kFlagItalic));
        e.push_back(test::sampleText(150, 700, 50, "Charlie line one\nCharlie line two"));
        chain.push_back(test::samplePage(std::move(e)));
    }
    {
        std::vector<LayoutEntry> e;
        e.push_back(test::samplePicture(150, 1800, 600, 400, 16, 8, 24, 0x0000FF00));
        e.push_back(test::sampleLine(300, 1500, 900, -300, 5, 0x000000FF, 1));
        e.push_back(test::sampleText(600, 900, 50, "Deltabox", kFlagTextBox));
        e.push_back(test::sampleText(1200, 300, 40, "Echobox", kFlagTextBox | kFlagBold));
        chain.push_back(test::samplePage(std::move(e)));
    }
    test::TempDir out;
    const Format &format = GetParam();
    fs::path doc = out / (std::string("sample") + format.extension);
    std::optional<fs::path> interchange = writeInterchangeFile(chain, doc);
    ASSERT_TRUE(interchange);
    std::vector<std::string> command = {(test::binaryDir() / "writer" / "scrivex").string(),
                                        interchange->string(), doc.string(), "0"};
    command.insert(command.end(), format.options.begin(), format.options.end());
    test::ProcessResult writer = test::runProcess(command);
    ASSERT_TRUE(writer.ok()) << writer.err;
    EXPECT_EQ(writer.out, "Page 1/2\nPage 2/2\n");

    fs::path profile = out / "office-profile";
    fs::path text = convertWithOffice(doc, "txt:Text", "txt", profile, out.path());
    fs::path pdf = convertWithOffice(doc, "pdf", "pdf", profile, out.path());
    fs::path flat = convertWithOffice(doc, "fodt", "fodt", profile, out.path());
    ASSERT_FALSE(text.empty() || pdf.empty() || flat.empty());

    // Flowing text in order, the accent decoded from the code page, two blank lines before Bravo.
    std::string plain = readFile(text);
    size_t alpha = plain.find("Alpha opens the page");
    size_t bravo = plain.find("Bravo caf\xc3\xa9 {x}");
    size_t charlie = plain.find("Charlie line one");
    ASSERT_NE(alpha, std::string::npos) << plain;
    ASSERT_NE(bravo, std::string::npos) << plain;
    ASSERT_NE(charlie, std::string::npos) << plain;
    EXPECT_LT(alpha, bravo);
    EXPECT_LT(bravo, charlie);
    EXPECT_NE(plain.find("Charlie line two"), std::string::npos);

    // Two pages, both pictures and both lines as objects of the document.
    std::string xml = readFile(flat);
    auto count = [&xml](const std::string &what) {
        size_t n = 0;
        for (size_t at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<draw:line "), 2u);
    EXPECT_EQ(count("<draw:image"), 2u);
    EXPECT_GE(count("<draw:text-box"), 2u);
    // Where they are: the pictures' frames, the level line and the rising line, which either end
    // may start (output units).
    auto inches = [](double units) { return units * kPointsPerUnit / kPointsPerInch; };
    auto near = [&](const std::string &pattern, std::vector<double> expected) {
        std::regex re(pattern);
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re);
             it != std::sregex_iterator(); ++it) {
            bool all = true;
            for (size_t k = 0; k < expected.size(); ++k)
                all &= std::abs(std::stod((*it)[k + 1]) - inches(expected[k])) < kShapeTolerance;
            if (all) return true;
        }
        return false;
    };
    const std::string frame =
        "svg:x=\"([0-9.]+)in\" svg:y=\"([0-9.]+)in\" svg:width=\"([0-9.]+)in\" "
        "svg:height=\"([0-9.]+)in\"";
    const std::string line =
        "svg:x1=\"([0-9.]+)in\" svg:y1=\"([0-9.]+)in\" svg:x2=\"([0-9.]+)in\" "
        "svg:y2=\"([0-9.]+)in\"";
    EXPECT_TRUE(near(frame, {1200, 150, 450, 300}));
    EXPECT_TRUE(near(frame, {150, 1800, 600, 400}));
    EXPECT_TRUE(near(line, {150, 600, 1650, 600}));
    EXPECT_TRUE(near(line, {300, 1500, 1200, 1200}) || near(line, {1200, 1200, 300, 1500}));
    // The level line's colour and width (8 units).
    EXPECT_TRUE(near("svg:stroke-width=\"([0-9.]+)in\" svg:stroke-color=\"#0000ff\"", {8}));
    // The pictures lie behind the text.
    EXPECT_NE(xml.find("style:run-through=\"background\""), std::string::npos);
    test::ProcessResult images = test::runProcess({"pdfimages", "-list", pdf.string()});
    // Two pictures, each with the transparency of its pure white (its soft mask).
    EXPECT_EQ(std::count(images.out.begin(), images.out.end(), '\n'), 2 + 4) << images.out;
    std::optional<std::string> info = test::pdfToText(pdf, {"-bbox"});
    ASSERT_TRUE(info);

    // The text boxes' first glyphs land where the records say the PDF had them: the block's x less
    // a third of the font height, its baseline 1.5 font heights below its y (font heights in
    // whole pixels: 50 units are 15, 40 are 12).
    struct Box {
        const char *word;
        double x, baseline, size;  // points
    } boxes[] = {{"Deltabox", (600 - 5 * kDefaultZoom / kZoomDivisor) * kPointsPerUnit,
                  (900 + 22.5 * kDefaultZoom / kZoomDivisor) * kPointsPerUnit, 15},
                 {"Echobox", (1200 - 4 * kDefaultZoom / kZoomDivisor) * kPointsPerUnit,
                  (300 + 18 * kDefaultZoom / kZoomDivisor) * kPointsPerUnit, 12}};
    for (const Box &box : boxes) {
        std::regex word(std::string("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                                    "yMax=\"([0-9.]+)\">") +
                        box.word + "</word>");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(*info, m, word)) << box.word << "\n" << *info;
        EXPECT_NEAR(std::stod(m[1]), box.x, kPositionTolerance) << box.word;
        // pdftotext's box reaches 0.35 of the font size below the baseline.
        EXPECT_NEAR(std::stod(m[3]) - 0.35 * box.size, box.baseline, kPositionTolerance)
            << box.word;
    }
    // 2110 x 2730 units: 611.9 points wide; the flowing page without the layout's extra fifth
    // (659.75 points), the page of text boxes as it is (791.7 points).
    std::regex page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
    std::vector<std::pair<double, double>> pages;
    for (auto it = std::sregex_iterator(info->begin(), info->end(), page);
         it != std::sregex_iterator(); ++it) {
        pages.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    }
    ASSERT_EQ(pages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(pages[i].first, 611.9, 0.5) << "page " << i + 1;
        EXPECT_NEAR(pages[i].second, i == 0 ? 659.75 : 791.7, 0.5) << "page " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, OfficeReadsDocument,
                         testing::Values(Format{"Rtf", ".doc", {}},
                                         Format{"Docx", ".docx", {"--docx"}}),
                         [](const testing::TestParamInfo<Format> &info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace docmint
