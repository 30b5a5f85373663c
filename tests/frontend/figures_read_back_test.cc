// Vector drawings converted end to end and read back: a page with a filled bar, a slice bounded
// by curves, a stroked zigzag, a lone rule and a label goes through docmint and scrivex as RTF and
// as DOCX, and headless LibreOffice (AbiWord too, for RTF) renders the document: the drawing's
// colours are where the PDF has them, with "Keep drawings" on; with it off only the straight
// lines (the zigzag's segments among them) come through.
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::PdfWriter;

constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;

// The drawing, in PDF points (y from the bottom): a blue bar 100..160 x 400..600, a red quarter
// disc centred (400, 500) of radius 120 in the upper left quadrant, a green zigzag stroked 4 wide
// from (100, 300) to (400, 300) through (250, 200), a black rule 4 wide at y 150 and a label.
std::string drawingPdf() {
    PdfWriter w;
    const int font = w.addStandardFont("Helvetica");
    const std::string content =
        "0 0 1 rg 100 400 60 200 re f\n"
        "1 0 0 rg 400 500 m 280 500 l 280 566.3 333.7 620 400 620 c h f\n"
        "0 0.6 0 RG 4 w 100 300 m 250 200 l 400 300 l S\n"
        "0 0 0 RG 4 w 72 150 m 540 150 l S\n"
        "BT /F1 12 Tf 100 380 Td (Revenue) Tj ET\n";
    w.addPage(kPageWidth, kPageHeight, content, {{"F1", font}});
    return w.bytes();
}

// What a probe looks at: a fill or curve, which only "Keep drawings" brings; a path of straight
// segments, a figure with it and lines without; a lone straight line, a line either way.
enum class Drawn { Fill, Path, Line };

// Points on the rendered page (from its top left) and the colour each must show.
struct Probe {
    const char *what;
    double x, y;
    std::array<int, 3> colour;
    Drawn drawn;
};

const Probe kProbes[] = {
    {"bar", 130, kPageHeight - 500, {0, 0, 255}, Drawn::Fill},
    {"slice", 330, kPageHeight - 560, {255, 0, 0}, Drawn::Fill},
    {"zigzag", 175, kPageHeight - 250, {0, 153, 0}, Drawn::Path},
    {"rule", 300, kPageHeight - 150, {0, 0, 0}, Drawn::Line},
};

std::optional<std::array<int, 3>> pixelAt(const fs::path &pdf, double x, double y) {
    const test::ProcessResult run = test::runProcess(
        {"pdftoppm", "-r", "72", "-singlefile", "-x", std::to_string(static_cast<int>(x)), "-y",
         std::to_string(static_cast<int>(y)), "-W", "1", "-H", "1", pdf.string()});
    if (!run.ok() || run.out.size() < 3 || run.out.rfind("P6", 0) != 0) return std::nullopt;
    const std::string &out = run.out;
    return std::array<int, 3>{static_cast<unsigned char>(out[out.size() - 3]),
                              static_cast<unsigned char>(out[out.size() - 2]),
                              static_cast<unsigned char>(out[out.size() - 1])};
}

bool near(const std::array<int, 3> &a, const std::array<int, 3> &b) {
    for (size_t k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > 40) return false;
    return true;
}

struct Conversion {
    const char *name;
    int documentType;  // COptionsDlg m_idxDocumentType
    const char *extension;
    bool keepDrawings;
};

const Conversion kConversions[] = {
    {"RtfKept", 0, ".doc", true},
    {"DocxKept", 1, ".docx", true},
    {"RtfOff", 0, ".doc", false},
    {"DocxOff", 1, ".docx", false},
};

class FiguresReadBack : public testing::TestWithParam<Conversion> {
protected:
    void SetUp() override {
        if (!test::haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
        const Conversion &c = GetParam();
        fs::create_directories(dir_ / "profile");
        fs::create_directories(dir_ / "program");
        fs::create_symlink(test::binaryDir() / "writer" / "scrivex", dir_ / "program" / "scrivex");
        test::writeFile(dir_ / "drawing.pdf", drawingPdf());
        test::writeFile(dir_ / "profile" / "docmint.INI",
                        "[COptionsDlg]\nm_idxDocumentType=" + std::to_string(c.documentType) +
                            "\n[m_bKeepGraphics]\nFlag=" + (c.keepDrawings ? "1" : "0") + "\n");
        doc_ = dir_ / (std::string("drawing") + c.extension);
        const test::ProcessResult run =
            test::runProcess({(test::binaryDir() / "frontend" / "docmint").string(), "-q", "-m",
                              "-i", (dir_ / "drawing.pdf").string(), "-o", doc_.string()},
                             {{},
                              {"DOCMINT_PROFILE_DIR=" + (dir_ / "profile").string(),
                               "DOCMINT_PROGRAM_DIR=" + (dir_ / "program").string()}});
        ASSERT_TRUE(run.ok()) << run.err;
    }

    // Checks the rendered page against every probe and the label's text. A reader that draws no
    // line records (`linesShown` false) shows white where only they would show something.
    void expectDrawing(const fs::path &rendered, const std::string &reader, bool linesShown) {
        SCOPED_TRACE(reader);
        const bool kept = GetParam().keepDrawings;
        for (const Probe &p : kProbes) {
            const bool shown = p.drawn == Drawn::Fill   ? kept
                               : p.drawn == Drawn::Path ? kept || linesShown
                                                        : linesShown;
            const std::optional<std::array<int, 3>> seen = pixelAt(rendered, p.x, p.y);
            ASSERT_TRUE(seen.has_value()) << p.what;
            const std::array<int, 3> want = shown ? p.colour : std::array<int, 3>{255, 255, 255};
            EXPECT_TRUE(near(*seen, want))
                << p.what << (shown ? " missing" : " not left out") << ": " << (*seen)[0] << ","
                << (*seen)[1] << "," << (*seen)[2];
        }
        const std::optional<std::string> text = test::pdfToText(rendered, {});
        ASSERT_TRUE(text.has_value());
        EXPECT_NE(text->find("Revenue"), std::string::npos);
    }

    test::TempDir dir_;
    fs::path doc_;
};

TEST_P(FiguresReadBack, LibreOfficeShowsTheDrawing) {
    const fs::path out = dir_ / "office";
    const test::ProcessResult run =
        test::runProcess({"soffice", "--headless", "--norestore",
                          "-env:UserInstallation=file://" + (dir_ / "office-profile").string(),
                          "--convert-to", "pdf", "--outdir", out.string(), doc_.string()},
                         {{}, {"HOME=" + (dir_ / "office-profile").string()}});
    ASSERT_TRUE(run.ok()) << run.err;
    expectDrawing(out / "drawing.pdf", "LibreOffice", true);
}

// AbiWord draws no line shapes of RTF, but shows pictures: a figure is seen there too.
TEST_P(FiguresReadBack, AbiWordShowsTheDrawing) {
    if (!test::haveProgram("abiword")) GTEST_SKIP() << "AbiWord is not installed";
    if (GetParam().documentType != 0) GTEST_SKIP() << "AbiWord is held to RTF's pictures";
    const fs::path rendered = dir_ / "abiword.pdf";
    const test::ProcessResult run =
        test::runProcess({"abiword", "--to=pdf", "-o", rendered.string(), doc_.string()},
                         {{}, {"HOME=" + dir_.path().string()}});
    ASSERT_TRUE(run.ok()) << run.err;
    expectDrawing(rendered, "AbiWord", false);
}

INSTANTIATE_TEST_SUITE_P(Types, FiguresReadBack, testing::ValuesIn(kConversions),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace docmint
