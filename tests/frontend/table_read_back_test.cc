// Tables of a PDF read back from the converted documents by word processors: LibreOffice finds
// the rows, the columns and the merged header cell, pandoc finds the table in its Markdown, AbiWord
// reads its text row by row; and a page whose rules are drawn as 10,000 short strokes gives a
// document of one table that LibreOffice opens.
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::PdfWriter;

// Longest a LibreOffice run may take before the document counts as one it cannot open.
constexpr const char *kOfficeSeconds = "120";

std::string n(double v) { return PdfWriter::number(v); }

// A page of 595 x 842 points: a heading, a ruled table of three columns and four rows whose
// header cell "Quarter" spans the two figure columns, figures set flush right, and a line below.
std::string ruledTablePdf() {
    PdfWriter w;
    const int font = w.addStandardFont("Helvetica");
    std::string c;
    auto text = [&](double x, double top, const std::string &s) {
        c += "BT /F1 10 Tf " + n(x) + " " + n(842 - top) + " Td " + PdfWriter::literal(s) +
             " Tj ET\n";
    };
    text(72, 80, "Sales by region");
    const double xs[] = {72, 222, 322, 422};
    const double ys[] = {100, 120, 140, 160, 180};
    c += "0.5 w\n";
    for (double y : ys)
        c += n(72) + " " + n(842 - y) + " m " + n(422) + " " + n(842 - y) + " l S\n";
    for (int k = 0; k < 4; ++k) {
        // The rule between the two figure columns stops below the header row.
        const double from = k == 2 ? 120 : 100;
        c += n(xs[k]) + " " + n(842 - from) + " m " + n(xs[k]) + " " + n(842 - 180) + " l S\n";
    }
    text(78, 114, "Region");
    text(300, 114, "Quarter");
    const char *rows[][3] = {{"North", "120", "135"}, {"South", "98", "101"}, {"West", "7", "12"}};
    for (int r = 0; r < 3; ++r) {
        const double top = 134 + 20 * r;
        text(78, top, rows[r][0]);
        // Flush right, 6 points in from the rule: Helvetica's digits are 5.56 points wide.
        for (int k = 1; k < 3; ++k)
            text(xs[k + 1] - 6 - 5.56 * std::string(rows[r][k]).size(), top, rows[r][k]);
    }
    text(72, 220, "Figures in thousands");
    w.addPage(595, 842, c, {{"F1", font}});
    return w.bytes();
}

// A grid of eleven level and eleven upright rules over 500 points, each rule drawn as strokes
// of a tenth of its length... and shorter: 10,010 strokes in all, with a number in every cell.
std::string strokedGridPdf() {
    PdfWriter w;
    const int font = w.addStandardFont("Helvetica");
    std::string c = "0.5 w\n";
    constexpr int kLines = 11, kStrokes = 455;
    constexpr double kStep = 500.0 / kStrokes;
    for (int k = 0; k < kLines; ++k) {
        const double at = 50 + 50 * k;
        for (int s = 0; s < kStrokes; ++s) {
            const double a = 50 + kStep * s, b = 50 + kStep * (s + 1);
            c += n(a) + " " + n(842 - (at + 100)) + " m " + n(b) + " " + n(842 - (at + 100)) +
                 " l S\n";
            c += n(at) + " " + n(842 - (a + 100)) + " m " + n(at) + " " + n(842 - (b + 100)) +
                 " l S\n";
        }
    }
    for (int r = 0; r < 10; ++r)
        for (int col = 0; col < 10; ++col)
            c += "BT /F1 9 Tf " + n(58 + 50 * col) + " " + n(842 - (180 + 50 * r)) + " Td (" +
                 std::to_string(r * 10 + col) + ") Tj ET\n";
    w.addPage(595, 842, c, {{"F1", font}});
    return w.bytes();
}

fs::path convert(const fs::path &pdf, const fs::path &folder, const std::string &extension,
                 const std::string &settings = "") {
    const fs::path profile = folder / ("profile-" + pdf.stem().string() + extension);
    const fs::path program = folder / "program";
    fs::create_directories(profile);
    if (!fs::exists(program / "scrivex")) {
        fs::create_directories(program);
        fs::create_symlink(test::binaryDir() / "writer" / "scrivex", program / "scrivex");
    }
    test::writeFile(profile / "docmint.INI", std::string("[COptionsDlg]\nm_idxDocumentType=") +
                                                 (extension == ".docx" ? "1" : "0") + "\n" +
                                                 settings);
    const fs::path doc = folder / (pdf.stem().string() + extension);
    test::ProcessResult run = test::runProcess(
        {(test::binaryDir() / "frontend" / "docmint").string(), "-q", "-m", "-r", "-i",
         pdf.string(), "-o", doc.string()},
        {{},
         {"DOCMINT_PROFILE_DIR=" + profile.string(), "DOCMINT_PROGRAM_DIR=" + program.string()}});
    EXPECT_TRUE(run.ok()) << pdf << ": " << run.err;
    return run.ok() ? doc : fs::path();
}

// Converts the documents to `format` in `outDir` with one LibreOffice run; false when it fails
// or takes longer than kOfficeSeconds.
bool officeConvert(const std::vector<fs::path> &docs, const std::string &format,
                   const fs::path &profile, const fs::path &outDir) {
    std::vector<std::string> args{
        "timeout",      kOfficeSeconds, "soffice",
        "--headless",   "--norestore",  "-env:UserInstallation=file://" + profile.string(),
        "--convert-to", format,         "--outdir",
        outDir.string()};
    for (const fs::path &doc : docs) args.push_back(doc.string());
    return test::runProcess(args, {{}, {"HOME=" + profile.string()}}).ok();
}

size_t count(const std::string &text, const std::string &part) {
    size_t found = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++found;
    return found;
}

std::vector<std::string> wordsOf(const std::string &text) {
    std::vector<std::string> words;
    std::regex word("[A-Za-z0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator(); ++it)
        words.push_back(it->str());
    return words;
}

class TableReadBack : public testing::Test {
protected:
    void SetUp() override {
        pdf_ = dir_ / "sales.pdf";
        test::writeFile(pdf_, ruledTablePdf());
        for (const char *extension : {".doc", ".docx"}) {
            docs_.push_back(convert(pdf_, dir_.path(), extension));
            ASSERT_FALSE(docs_.back().empty());
        }
    }
    test::TempDir dir_;
    fs::path pdf_;
    std::vector<fs::path> docs_;
};

TEST_F(TableReadBack, LibreOfficeFindsTheRowsColumnsAndTheMergedCell) {
    if (!test::haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    // Both documents are named alike, and so would their HTML be: one run each.
    for (const fs::path &doc : docs_) {
        SCOPED_TRACE(doc.filename().string());
        const fs::path own = dir_ / ("html" + doc.extension().string());
        fs::create_directories(own);
        ASSERT_TRUE(officeConvert({doc}, "html", dir_ / "office-profile", own));
        const std::string html = test::readFile(own / (doc.stem().string() + ".html"));
        EXPECT_EQ(count(html, "<table"), 1u) << html;
        EXPECT_EQ(count(html, "<tr"), 4u);
        EXPECT_EQ(count(html, "<td"), 11u);  // 2 header cells, 3 cells in each of 3 rows
        EXPECT_NE(html.find("colspan=\"2\""), std::string::npos);
        const std::vector<std::string> words = wordsOf(html.substr(html.find("<table")));
        for (const char *w : {"Region", "Quarter", "North", "120", "135", "West", "12"})
            EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << w;
    }
}

TEST_F(TableReadBack, PandocFindsTheTableInItsMarkdown) {
    if (!test::haveProgram("pandoc")) GTEST_SKIP() << "pandoc is not installed";
    test::ProcessResult run =
        test::runProcess({"pandoc", "-f", "docx", "-t", "markdown", docs_[1].string()});
    ASSERT_TRUE(run.ok()) << run.err;
    // A table of Markdown (pipe, grid, simple or multiline): the row's cells on one line, and
    // a rule of dashes for each of the three columns.
    const std::regex row("North +\\|? *120 +\\|? *135");
    const std::regex rule("-{3,}[ +|]+-{3,}[ +|]+-{3,}");
    EXPECT_TRUE(std::regex_search(run.out, row)) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, rule)) << run.out;
    EXPECT_LT(run.out.find("Sales"), run.out.find("North"));
    EXPECT_LT(run.out.find("West"), run.out.find("Figures"));
}

TEST_F(TableReadBack, AbiWordReadsTheTableRowByRow) {
    if (!test::haveProgram("abiword")) GTEST_SKIP() << "AbiWord is not installed";
    const fs::path txt = dir_ / "sales.txt";
    test::ProcessResult run =
        test::runProcess({"abiword", "--to=txt", "-o", txt.string(), docs_[0].string()},
                         {{}, {"HOME=" + dir_.path().string()}});
    ASSERT_TRUE(run.ok()) << run.err;
    const std::vector<std::string> words = wordsOf(test::readFile(txt));
    const std::vector<std::string> expected{
        "Sales", "by",  "region", "Region", "Quarter", "North",   "120", "135",      "South",
        "98",    "101", "West",   "7",      "12",      "Figures", "in",  "thousands"};
    EXPECT_EQ(words, expected);
}

// Where pdftotext finds each word of a PDF's first page: its box's left and top, in points.
std::multimap<std::string, std::pair<double, double>> wordPlaces(const fs::path &pdf) {
    std::multimap<std::string, std::pair<double, double>> places;
    const std::optional<std::string> html = test::pdfToText(pdf, {"-bbox", "-f", "1", "-l", "1"});
    if (!html) return places;
    const std::regex word("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\"[^>]*>([^<]*)</word>");
    for (auto it = std::sregex_iterator(html->begin(), html->end(), word);
         it != std::sregex_iterator(); ++it)
        places.emplace((*it)[3], std::make_pair(std::stod((*it)[1]), std::stod((*it)[2])));
    return places;
}

// The table stands at its place on the page as a table, with text boxes on among the text boxes
// where it reads, and the text boxes around it keep their places. Each cell's words stand where
// the PDF has them: the cells keep the space the PDF leaves between their rules and their text.
TEST_F(TableReadBack, TheTableAndItsCellsTextStandWhereThePdfHasThem) {
    if (!test::haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const char *placed[] = {"Sales", "Figures", "Region", "North", "135", "West"};
    const auto want = wordPlaces(pdf_);
    for (const auto &[textBoxes, extension] :
         {std::pair{false, ".doc"}, {false, ".docx"}, {true, ".doc"}, {true, ".docx"}}) {
        SCOPED_TRACE(std::string(extension) + (textBoxes ? " text boxes" : " flowing"));
        const fs::path folder = dir_ / (std::string(textBoxes ? "boxes" : "flowing") + extension);
        fs::create_directories(folder);
        const fs::path doc =
            convert(pdf_, folder, extension, textBoxes ? "[m_bUseTextBox]\nFlag=1\n" : "");
        ASSERT_FALSE(doc.empty());
        const fs::path out = folder / "office";
        fs::create_directories(out);
        ASSERT_TRUE(officeConvert({doc}, "html", dir_ / "office-profile", out));
        const std::string html = test::readFile(out / (doc.stem().string() + ".html"));
        EXPECT_EQ(count(html, "<table"), 1u);
        const char *order[] = {"Sales", "Region", "Quarter", "North", "135", "West", "Figures"};
        for (size_t k = 1; k < std::size(order); ++k)
            EXPECT_LT(html.find(order[k - 1]), html.find(order[k])) << order[k];
        ASSERT_TRUE(officeConvert({doc}, "pdf", dir_ / "office-profile", out));
        const auto got = wordPlaces(out / (doc.stem().string() + ".pdf"));
        for (const char *word : placed) {
            ASSERT_EQ(want.count(word), 1u) << word;
            ASSERT_EQ(got.count(word), 1u) << word;
            const auto &[wx, wy] = want.find(word)->second;
            const auto &[gx, gy] = got.find(word)->second;
            EXPECT_NEAR(gx, wx, 3) << word;
            EXPECT_NEAR(gy, wy, 3) << word;
        }
    }
}

TEST(StrokedRules, TenThousandStrokesGiveOneTableThatLibreOfficeOpens) {
    test::TempDir dir;
    const fs::path pdf = dir / "grid.pdf";
    test::writeFile(pdf, strokedGridPdf());
    const fs::path doc = convert(pdf, dir.path(), ".doc");
    ASSERT_FALSE(doc.empty());
    const std::string rtf = test::readFile(doc);
    // One table of ten rows of ten cells, its borders those of its cells; no line shapes.
    EXPECT_EQ(count(rtf, "\\trowd"), 10u);
    EXPECT_EQ(count(rtf, "\\cellx"), 100u);
    EXPECT_EQ(count(rtf, "{\\sv 20}"), 0u);
    EXPECT_LT(rtf.size(), 200u * 1024);
    if (!test::haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path out = dir / "office";
    fs::create_directories(out);
    ASSERT_TRUE(officeConvert({doc}, "pdf", dir / "office-profile", out));
    std::optional<std::string> text = test::pdfToText(out / "grid.pdf");
    ASSERT_TRUE(text.has_value());
    const std::vector<std::string> words = wordsOf(*text);
    EXPECT_NE(std::find(words.begin(), words.end(), "99"), words.end());
}

}  // namespace
}  // namespace docmint
