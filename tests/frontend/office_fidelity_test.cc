// Converted documents read back by word processors, as a user would open them: small PDFs built in
// code go through docmint and scrivex, and headless LibreOffice renders each document to a PDF
// that is compared with the original: the paper's size and orientation, where the first baseline
// of a line or a text box lands, a masked picture that is transparent and lies behind the text,
// pages in two columns that read column by column, and small print whose words stay whole. AbiWord
// renders the same documents for their page count and places, and pandoc reads their text in order.
// Every document of the table is rendered by one run of each program, since each start takes
// seconds. The table runs once for each document type: RTF under ".doc" and DOCX.
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::PdfWriter;
using test::readFile;

// How far (points) a baseline or a line's start may land from the PDF's. Text goes out in the
// family the PDF names (Times, Helvetica), which a reader sets in the face it finds for that name
// (on Debian URW's, of the same widths): the face's ascent moves the baseline within an exact line
// height by up to 2.5 points.
constexpr double kBaselineTolerance = 2.5;
constexpr double kStartTolerance = 3;
// How far (points) a paper side may differ from the PDF's: the layout truncates it to whole units
// of 29/100 point.
constexpr double kPaperTolerance = 1;
// pdftotext draws a word's box from 0.95 of the font size above the baseline to 0.35 below it.
constexpr double kBoxDescent = 0.35;

// A word as pdftotext finds it: page (from 0), box in points from the page's top left.
struct Word {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct Rendered {
    std::vector<std::pair<double, double>> pages;  // width, height
    std::multimap<std::string, Word> words;
    std::vector<std::string> order;  // every word in reading order
};

// An upright rule of the fixture, a table's border: x and its ends (points from the top left).
struct Rule {
    double x, top, bottom;
};

Rendered readPdf(const fs::path &pdf) {
    Rendered r;
    std::optional<std::string> html = test::pdfToText(pdf, {"-bbox"});
    if (!html) return r;
    std::regex page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
    std::regex word(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
        "yMax=\"([-0-9.]+)\">([^<]*)</word>");
    int pageIndex = -1;
    for (auto it = std::sregex_iterator(html->begin(), html->end(), page);
         it != std::sregex_iterator(); ++it) {
        r.pages.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    }
    // Words belong to the page whose head comes last before them.
    std::vector<size_t> heads;
    for (size_t p = html->find("<page "); p != std::string::npos; p = html->find("<page ", p + 1))
        heads.push_back(p);
    for (auto it = std::sregex_iterator(html->begin(), html->end(), word);
         it != std::sregex_iterator(); ++it) {
        const size_t position = static_cast<size_t>(it->position());
        pageIndex = static_cast<int>(std::upper_bound(heads.begin(), heads.end(), position) -
                                     heads.begin()) -
                    1;
        Word w{pageIndex, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
               std::stod((*it)[4])};
        r.words.emplace((*it)[5], w);
        r.order.push_back((*it)[5]);
    }
    return r;
}

// The colour of the rendered page at (x, y) points from its top left, or nothing.
std::optional<std::array<int, 3>> renderedPixel(const fs::path &pdf, double x, double y) {
    test::ProcessResult run = test::runProcess(
        {"pdftoppm", "-r", "72", "-singlefile", "-x", std::to_string(static_cast<int>(x)), "-y",
         std::to_string(static_cast<int>(y)), "-W", "1", "-H", "1", pdf.string()});
    // A one-pixel P6 image: "P6\n1 1\n255\n" and three bytes.
    if (!run.ok() || run.out.size() < 3 || run.out.rfind("P6", 0) != 0) return std::nullopt;
    const std::string &out = run.out;
    return std::array<int, 3>{static_cast<unsigned char>(out[out.size() - 3]),
                              static_cast<unsigned char>(out[out.size() - 2]),
                              static_cast<unsigned char>(out[out.size() - 1])};
}

// Renders every document in `docs` to PDF in `outDir` with one run of LibreOffice.
bool renderWithOffice(const std::vector<fs::path> &docs, const fs::path &profile,
                      const fs::path &outDir) {
    std::vector<std::string> args{
        "soffice",      "--headless",
        "--norestore",  "-env:UserInstallation=file://" + profile.string(),
        "--convert-to", "pdf",
        "--outdir",     outDir.string()};
    for (const fs::path &doc : docs) args.push_back(doc.string());
    test::ProcessResult run = test::runProcess(args, {{}, {"HOME=" + profile.string()}});
    return run.ok();
}

// A line of text in the fixture: its words, its font size and where its baseline starts (points
// from the page's top left).
struct Line {
    std::string text;
    double size;
    double x, baseline;
};

// The fixture PDF: lines in one of the standard fonts, upright rules, and (with `picture`) masked
// pictures drawn over the first line: an image mask of a black square with a hole, an RGB image
// whose colour-key mask cuts out its red samples, and an orange square with black where its soft
// mask leaves it clear around its middle.
std::string fixture(double width, double height, const std::vector<Line> &lines, bool picture,
                    const std::string &fontName, const std::vector<Rule> &rules) {
    PdfWriter w;
    int font = w.addStandardFont(fontName);
    std::string content;
    for (const Rule &r : rules) {
        content += "0.5 w " + PdfWriter::number(r.x) + " " + PdfWriter::number(height - r.top) +
                   " m " + PdfWriter::number(r.x) + " " + PdfWriter::number(height - r.bottom) +
                   " l S\n";
    }
    for (const Line &l : lines) {
        content += "BT /F1 " + PdfWriter::number(l.size) + " Tf " + PdfWriter::number(l.x) + " " +
                   PdfWriter::number(height - l.baseline) + " Td " + PdfWriter::literal(l.text) +
                   " Tj ET\n";
    }
    test::PageOptions options;
    if (picture) {
        // 8 x 8 stencil: a ring of paint around an unpainted middle.
        std::string stencil;
        for (int r = 0; r < 8; ++r) stencil.push_back(r == 0 || r == 7 ? '\xff' : '\x81');
        test::ImageSpec mask;
        mask.width = 8;
        mask.height = 8;
        mask.bitsPerComponent = 1;
        mask.imageMask = true;
        mask.decode = "[1 0]";
        mask.data = stencil;
        int maskImage = w.addImage(mask);
        // 4 x 4 RGB: blue with a red cross, the red cut out by its colour key.
        std::string rgb;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                rgb += (r == 1 || c == 1) ? std::string("\xff\0\0", 3) : std::string("\0\0\xff", 3);
        test::ImageSpec keyed;
        keyed.width = 4;
        keyed.height = 4;
        keyed.data = rgb;
        keyed.mask = "[250 255 0 5 0 5]";
        int keyedImage = w.addImage(keyed);
        std::string clear, square;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const bool middle = r > 0 && r < 3 && c > 0 && c < 3;
                clear.push_back(middle ? '\xff' : '\0');
                square += middle ? std::string("\xff\x80\x10", 3) : std::string(3, '\0');
            }
        }
        const int softMask = w.addStream(
            "/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
            "/BitsPerComponent 8",
            clear);
        test::ImageSpec soft;
        soft.width = 4;
        soft.height = 4;
        soft.data = square;
        soft.extraEntries = "/SMask " + std::to_string(softMask) + " 0 R";
        int softImage = w.addImage(soft);
        options.xobjects = {{"Im1", maskImage}, {"Im2", keyedImage}, {"Im3", softImage}};
        const Line &first = lines.front();
        content += "q 0 g 120 0 0 60 " + PdfWriter::number(first.x) + " " +
                   PdfWriter::number(height - first.baseline - 20) + " cm /Im1 Do Q\n";
        content += "q 80 0 0 80 " + PdfWriter::number(first.x + 200) + " " +
                   PdfWriter::number(height - first.baseline - 40) + " cm /Im2 Do Q\n";
        content += "q 60 0 0 60 " + PdfWriter::number(first.x + 320) + " " +
                   PdfWriter::number(height - first.baseline - 30) + " cm /Im3 Do Q\n";
    }
    w.addPage(width, height, content, {{"F1", font}}, options);
    return w.bytes();
}

std::vector<Line> prose(double x, double top, double size, double pitch, int count,
                        const std::string &tag) {
    static const char *words[] = {"quartz", "meadow",  "lantern", "harbour", "copper",
                                  "falcon", "juniper", "granite", "willow",  "ember"};
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i) {
        std::string text = tag + std::to_string(i + 1);
        for (int k = 0; k < 5; ++k) text += std::string(" ") + words[(i * 3 + k) % 10];
        lines.push_back({text, size, x, top + i * pitch});
    }
    return lines;
}

struct Case {
    const char *name;
    double width, height;     // the PDF's page, points
    bool textBoxes;           // the conversion's text-box setting
    std::vector<Line> lines;  // the first word of each is unique in the document
    bool picture = false;
    // Lines that must be read in this order (their first words), column by column.
    std::vector<std::string> readingOrder = {};
    // Every word of every line must come whole and in order.
    bool wholeWords = false;
    const char *font = "Helvetica";
    std::vector<Rule> rules = {};
    // Every word must start where the PDF has it, not only each line's first.
    bool everyWordPlaced = false;
    // Part of the name of the font the rendering sets the text in, when it matters; alternatives
    // (faces of the same widths) with '|' between them.
    const char *renderedFont = nullptr;
};

std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"a4-flowing", 595.28, 841.89, false, prose(72, 90, 11, 13.5, 6, "Alef")});
    c.back().lines.push_back({"Lowline far down the page", 9, 300, 790});
    c.push_back({"letter-landscape-boxes", 792, 612, true, prose(90, 120, 14, 30, 4, "Bet")});
    c.back().lines.push_back({"Smallnote at the side", 8, 560, 400});
    c.push_back({"a4-landscape-flowing", 841.89, 595.28, false, prose(60, 80, 12, 15, 5, "Gimel")});
    c.push_back(
        {"picture-behind-text", 595.28, 841.89, false, prose(72, 120, 12, 15, 4, "Dalet"), true});
    // The same in text boxes: a box of several lines after a picture stays on the picture's page.
    // A lone block does not tell its line distance: it is set at single spacing (1.149 of 12).
    c.push_back({"picture-boxes", 595.28, 841.89, true, prose(72, 120, 12, 13.8, 4, "Hey"), true});
    // Two columns whose lines do not share baselines, then a line across both.
    std::vector<Line> columns = prose(60, 100, 10, 12.5, 8, "Left");
    for (Line &l : prose(320, 106, 10, 12.5, 8, "Right")) columns.push_back(l);
    columns.push_back(
        {"Footline across both columns of the page, at its foot, wider than either column", 10, 60,
         260});
    c.push_back({"two-columns",
                 595.28,
                 841.89,
                 false,
                 columns,
                 false,
                 {"Left1", "Left8", "Right1", "Right8", "Footline"}});
    // Two columns whose lines share their baselines, as a paper sets them.
    std::vector<Line> sideBySide = prose(60, 100, 10, 12.5, 8, "West");
    for (Line &l : prose(320, 100, 10, 12.5, 8, "East")) sideBySide.push_back(l);
    c.push_back({"two-columns-level",
                 595.28,
                 841.89,
                 false,
                 sideBySide,
                 false,
                 {"West1", "West8", "East1", "East8"}});
    // Small print from 5 to 9 points, started between whole points.
    std::vector<Line> small;
    double baseline = 80;
    for (double size : {5.0, 5.5, 6.0, 6.5, 7.0, 7.5, 8.0, 9.0}) {
        small.push_back({"Print" + std::to_string(small.size() + 1) +
                             " Solar Energy Materials Octave session quartz meadow",
                         size, 72.3, baseline});
        baseline += 2.2 * size;
    }
    c.push_back({"small-print", 612, 792, false, small});
    c.back().wholeWords = true;
    // The same small print in text boxes: every word where the PDF has it.
    c.push_back({"small-print-boxes", 612, 792, true, small});
    c.back().everyWordPlaced = true;
    // Serif text in text boxes is set in a serif face of the PDF's widths, its paragraphs at the
    // PDF's line distance (14 points at 11, 6 more between paragraphs).
    std::vector<Line> serif;
    double at = 100;
    for (int lines : {4, 2, 3}) {
        for (Line &l : prose(72, at, 11, 14, lines, "Zayin" + std::to_string(serif.size()) + "x"))
            serif.push_back(l);
        at += 14 * lines + 6;
    }
    serif.push_back(
        {"Wideline with the widths of a serif face, quartz meadow lantern harbour "
         "copper falcon juniper granite willow ember",
         11, 72, at});
    c.push_back({"serif-boxes", 595.28, 841.89, true, serif});
    c.back().font = "Times-Roman";
    c.back().everyWordPlaced = true;
    c.back().renderedFont = "Serif|NimbusRoman|Times";
    // The same as flowing text.
    c.push_back({"serif-flowing", 595.28, 841.89, false, serif});
    c.back().font = "Times-Roman";
    c.back().everyWordPlaced = true;
    c.back().renderedFont = "Serif|NimbusRoman|Times";
    // A table in text boxes, its cells closer than two ems but parted by rules: each cell's text
    // stays in its cell.
    std::vector<Line> cells;
    std::vector<Rule> borders;
    const double cellX[] = {72, 104, 140, 176}, ruleX[] = {68, 99, 135, 171, 250};
    for (int row = 0; row < 5; ++row) {
        const std::string n = std::to_string(row + 1);
        const std::string texts[] = {"Row" + n, "Mat" + n, "Val" + n, "Note" + n + " more"};
        for (int k = 0; k < 4; ++k) cells.push_back({texts[k], 10, cellX[k], 120 + 18.0 * row});
    }
    for (double x : ruleX) borders.push_back({x, 106, 196});
    c.push_back({"table-boxes", 595.28, 841.89, true, cells});
    c.back().rules = borders;
    c.back().everyWordPlaced = true;
    return c;
}

// The baseline of a word box that pdftotext found, for a font of `size` points.
double baselineOf(const Word &w, double size) { return w.yMax - kBoxDescent * size; }

// The document types, as the profile's setting chooses them.
struct DocumentType {
    const char *name;
    int setting;            // COptionsDlg m_idxDocumentType
    const char *extension;  // of the documents
    const char *pandocFormat;
};
const DocumentType kTypes[] = {{"Rtf", 0, ".doc", "rtf"}, {"Docx", 1, ".docx", "docx"}};

// Runs docmint on `pdf` with text boxes on or off; the document, or empty.
fs::path convert(const fs::path &pdf, bool textBoxes, const fs::path &folder,
                 const DocumentType &type) {
    const fs::path profile = folder / ("profile-" + pdf.stem().string());
    const fs::path program = folder / "program";
    fs::create_directories(profile);
    if (!fs::exists(program / "scrivex")) {
        fs::create_directories(program);
        fs::create_symlink(test::binaryDir() / "writer" / "scrivex", program / "scrivex");
    }
    test::writeFile(profile / "docmint.INI",
                    std::string("[m_bUseTextBox]\nFlag=") + (textBoxes ? "1" : "0") +
                        "\n[COptionsDlg]\nm_idxDocumentType=" + std::to_string(type.setting) +
                        "\n");
    const fs::path doc = folder / (pdf.stem().string() + type.extension);
    test::ProcessResult run = test::runProcess(
        {(test::binaryDir() / "frontend" / "docmint").string(), "-q", "-m", "-r", "-i",
         pdf.string(), "-o", doc.string()},
        {{},
         {"DOCMINT_PROFILE_DIR=" + profile.string(), "DOCMINT_PROGRAM_DIR=" + program.string()}});
    EXPECT_TRUE(run.ok()) << pdf << ": " << run.err;
    return run.ok() ? doc : fs::path();
}

// The checks every reader's rendering must pass: one page of the PDF's paper, and each line's
// first word with its baseline and start where the PDF has them.
void expectPlaced(const Case &c, const Rendered &r, const std::string &reader,
                  double paperTolerance) {
    SCOPED_TRACE(std::string(c.name) + " read by " + reader);
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_NEAR(r.pages[0].first, c.width, paperTolerance);
    EXPECT_NEAR(r.pages[0].second, c.height, paperTolerance);
    for (const Line &l : c.lines) {
        const std::string first = l.text.substr(0, l.text.find(' '));
        auto found = r.words.find(first);
        ASSERT_NE(found, r.words.end()) << first;
        EXPECT_NEAR(baselineOf(found->second, l.size), l.baseline, kBaselineTolerance) << first;
        EXPECT_NEAR(found->second.xMin, l.x, kStartTolerance) << first;
    }
}

// Every word of the PDF has a word of the same text in the rendering that starts where it starts
// and stands on the line where it stands. The readers' faces reach lower below the baseline than
// the PDF's, so the boxes' bottoms are compared after the one shift that most words share (the
// baselines themselves are held by expectPlaced).
void expectEveryWordPlaced(const Case &c, const Rendered &pdf, const Rendered &r,
                           const std::string &reader) {
    SCOPED_TRACE(std::string(c.name) + " read by " + reader);
    std::vector<std::pair<std::string, double>> drops;  // word, rendered bottom - PDF's bottom
    for (const auto &[text, want] : pdf.words) {
        double nearest = 1e9;
        Word at;
        auto [from, to] = r.words.equal_range(text);
        for (auto it = from; it != to; ++it) {
            const double d =
                std::abs(it->second.xMin - want.xMin) + std::abs(it->second.yMax - want.yMax);
            if (d < nearest) {
                nearest = d;
                at = it->second;
            }
        }
        ASSERT_LT(nearest, 1e9) << text << " is missing";
        EXPECT_NEAR(at.xMin, want.xMin, kStartTolerance) << text;
        drops.emplace_back(text, at.yMax - want.yMax);
    }
    ASSERT_FALSE(drops.empty());
    std::vector<double> sorted;
    for (const auto &d : drops) sorted.push_back(d.second);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2),
                     sorted.end());
    const double shared = sorted[sorted.size() / 2];
    for (const auto &[text, drop] : drops) EXPECT_NEAR(drop, shared, kBaselineTolerance) << text;
}

void expectOrder(const Case &c, const std::vector<std::string> &words, const std::string &reader) {
    SCOPED_TRACE(std::string(c.name) + " read by " + reader);
    size_t at = 0;
    for (const std::string &w : c.readingOrder) {
        auto found = std::find(words.begin() + static_cast<long>(at), words.end(), w);
        ASSERT_NE(found, words.end()) << w << " out of order";
        at = static_cast<size_t>(found - words.begin());
    }
}

std::vector<std::string> splitWords(const std::string &text) {
    std::vector<std::string> words;
    std::regex word("[A-Za-z0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator(); ++it) {
        words.push_back(it->str());
    }
    return words;
}

class OfficeFidelity : public ::testing::TestWithParam<DocumentType> {
protected:
    void SetUp() override {
        if (!test::haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
        for (const Case &c : cases_) {
            fs::path pdf = dir_ / (std::string(c.name) + ".pdf");
            test::writeFile(pdf, fixture(c.width, c.height, c.lines, c.picture, c.font, c.rules));
            fs::path doc = convert(pdf, c.textBoxes, dir_.path(), GetParam());
            ASSERT_FALSE(doc.empty());
            docs_.push_back(doc);
        }
    }

    std::vector<Case> cases_ = cases();
    test::TempDir dir_;
    std::vector<fs::path> docs_;
};

TEST_P(OfficeFidelity, LibreOfficeShowsEachPageAsThePdfHasIt) {
    const fs::path out = dir_ / "office";
    fs::create_directories(out);
    ASSERT_TRUE(renderWithOffice(docs_, dir_ / "office-profile", out));
    for (size_t i = 0; i < cases_.size(); ++i) {
        const Case &c = cases_[i];
        const fs::path pdf = out / (docs_[i].stem().string() + ".pdf");
        Rendered r = readPdf(pdf);
        expectPlaced(c, r, "LibreOffice", kPaperTolerance);
        expectOrder(c, r.order, "LibreOffice");
        if (c.everyWordPlaced)
            expectEveryWordPlaced(c, readPdf(dir_ / (std::string(c.name) + ".pdf")), r,
                                  "LibreOffice");
        if (c.renderedFont != nullptr) {
            // Any of the faces named, '|' between them.
            test::ProcessResult fonts = test::runProcess({"pdffonts", pdf.string()});
            std::istringstream names(c.renderedFont);
            bool found = false;
            for (std::string name; std::getline(names, name, '|');)
                found = found || fonts.out.find(name) != std::string::npos;
            EXPECT_TRUE(found) << c.renderedFont << " in\n" << fonts.out;
        }
        if (c.wholeWords) {
            std::vector<std::string> expected;
            for (const Line &l : c.lines) {
                for (const std::string &w : splitWords(l.text)) expected.push_back(w);
            }
            EXPECT_EQ(r.order, expected) << c.name;
        }
        if (c.picture) {
            // The three pictures keep their transparency (a soft mask each) ...
            test::ProcessResult images = test::runProcess({"pdfimages", "-list", pdf.string()});
            EXPECT_EQ(std::count(images.out.begin(), images.out.end(), '\n') - 2, 6) << images.out;
            size_t masks = 0;
            for (size_t p = images.out.find("smask"); p != std::string::npos;
                 p = images.out.find("smask", p + 1))
                ++masks;
            EXPECT_EQ(masks, 3u) << images.out;
            // Where the soft mask leaves the orange square clear, the page shows through.
            const Line &first = c.lines.front();
            const std::optional<std::array<int, 3>> seen =
                renderedPixel(pdf, first.x + 325, first.baseline - 25);
            ASSERT_TRUE(seen.has_value()) << c.name;
            for (int component : *seen) EXPECT_GT(component, 200) << c.name;
        }
    }
    // ... and lie behind the text.
    fs::path flat = out / "flat";
    fs::create_directories(flat);
    for (size_t i = 0; i < cases_.size(); ++i) {
        if (!cases_[i].picture) continue;
        test::ProcessResult run =
            test::runProcess({"soffice", "--headless", "--norestore",
                              "-env:UserInstallation=file://" + (dir_ / "office-profile").string(),
                              "--convert-to", "fodt", "--outdir", flat.string(), docs_[i].string()},
                             {{}, {"HOME=" + (dir_ / "office-profile").string()}});
        ASSERT_TRUE(run.ok()) << run.err;
        std::string xml = readFile(flat / (docs_[i].stem().string() + ".fodt"));
        EXPECT_NE(xml.find("style:run-through=\"background\""), std::string::npos);
        // Only text boxes lie in front of the text.
        if (!cases_[i].textBoxes) {
            EXPECT_EQ(xml.find("style:run-through=\"foreground\""), std::string::npos);
        }
    }
}

// AbiWord keeps every page of an RTF document a page of its own with its shapes. It sets a text
// box's text a few points lower than LibreOffice does (and cuts it short), starts the columns of a
// band at the page's top, and sets lines in sizes between whole points up to 2 points high, so only
// flowing text in one column in whole-point sizes is held to its place, and in the sans-serif face:
// it sets some lines of the serif face 2 points high.
TEST_P(OfficeFidelity, AbiWordKeepsThePagesAndPlaces) {
    if (!test::haveProgram("abiword")) GTEST_SKIP() << "AbiWord is not installed";
    for (size_t i = 0; i < cases_.size(); ++i) {
        const fs::path pdf = dir_ / (docs_[i].stem().string() + "-abiword.pdf");
        test::ProcessResult run =
            test::runProcess({"abiword", "--to=pdf", "-o", pdf.string(), docs_[i].string()},
                             {{}, {"HOME=" + dir_.path().string()}});
        ASSERT_TRUE(run.ok()) << run.err;
        const Case &c = cases_[i];
        Rendered r = readPdf(pdf);
        if (GetParam().setting == 1) {
            // AbiWord's reader of DOCX sets each line at the height of its font rather than the
            // exact height the document gives, so that a full page runs over: a DOCX document
            // is held to its text.
            for (const Line &l : c.lines) {
                const std::string first = l.text.substr(0, l.text.find(' '));
                EXPECT_NE(r.words.find(first), r.words.end()) << c.name << ": " << first;
            }
            continue;
        }
        if (c.textBoxes || !c.readingOrder.empty() || c.wholeWords || c.renderedFont != nullptr) {
            EXPECT_EQ(r.pages.size(), 1u) << c.name;
            continue;
        }
        // AbiWord rounds the paper to its own units.
        expectPlaced(c, r, "AbiWord", 2 * kPaperTolerance);
    }
}

TEST_P(OfficeFidelity, PandocReadsTheTextInOrder) {
    if (!test::haveProgram("pandoc")) GTEST_SKIP() << "pandoc is not installed";
    for (size_t i = 0; i < cases_.size(); ++i) {
        const Case &c = cases_[i];
        if (c.textBoxes) continue;  // text boxes are no running text
        test::ProcessResult run = test::runProcess(
            {"pandoc", "-f", GetParam().pandocFormat, "-t", "plain", docs_[i].string()});
        ASSERT_TRUE(run.ok()) << run.err;
        std::vector<std::string> words = splitWords(run.out);
        std::vector<std::string> expected;
        for (const Line &l : c.lines) {
            for (const std::string &w : splitWords(l.text)) expected.push_back(w);
        }
        if (c.readingOrder.empty()) {
            EXPECT_EQ(words, expected) << c.name;
        } else {
            expectOrder(c, words, "pandoc");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, OfficeFidelity, testing::ValuesIn(kTypes),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace docmint
