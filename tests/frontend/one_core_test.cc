// The docmint program on a second core (pages laid out and written while the next is captured,
// the next picture of a page encoded on a second thread by the writer) and on one core
// (DOCMINT_ONE_CORE=1) makes the same document, byte for byte.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "config/exit_codes.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

namespace fs = std::filesystem;

// Pages of running text in two fonts, rules, and two or three pictures of different sizes each,
// so that pages and pictures overtake one another if anything is out of order.
std::string mixedPdf(int pages) {
    test::PdfWriter pdf;
    const int body = pdf.addStandardFont("Times-Roman");
    const int heading = pdf.addStandardFont("Helvetica-Bold");
    for (int page = 0; page < pages; ++page) {
        std::vector<test::Resource> pictures;
        std::string content = "BT /F2 16 Tf 72 740 Td (Part " + std::to_string(page + 1) +
                              ") Tj ET\nBT /F1 10 Tf 12 TL 72 710 Td\n";
        for (int line = 0; line < 40; ++line) {
            content += "(Line " + std::to_string(line) + " of page " + std::to_string(page + 1) +
                       ": the quick brown fox jumps over the lazy dog) '\n";
        }
        content += "ET\n0.2 0.4 0.6 RG 2 w 72 200 m 540 200 l S\n";
        const int count = 2 + page % 2;
        for (int k = 0; k < count; ++k) {
            const int width = 40 + 13 * ((page + k) % 7), height = 30 + 11 * ((page * 3 + k) % 5);
            std::string samples;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    samples += static_cast<char>((x * 7 + page * 31) & 0xFF);
                    samples += static_cast<char>((y * 5 + k * 50) & 0xFF);
                    samples += static_cast<char>((x * y + page) & 0xFF);
                }
            }
            const int image =
                pdf.addImage({.width = width, .height = height, .data = samples, .compress = true});
            const std::string name = "Im" + std::to_string(k + 1);
            pictures.push_back({name, image});
            content += "q " + std::to_string(width * 2) + " 0 0 " + std::to_string(height * 2) +
                       " " + std::to_string(72 + 160 * k) + " 60 cm /" + name + " Do Q\n";
        }
        pdf.addPage(612, 792, content, {{"F1", body}, {"F2", heading}}, {.xobjects = pictures});
    }
    return pdf.bytes();
}

// Converts `pdf` with docmint, one core or not; the document's bytes ("" when none was written).
std::string convert(const fs::path &pdf, const fs::path &dir, bool oneCore) {
    const std::string name = oneCore ? "one-core" : "two-cores";
    const fs::path profile = dir / (name + "-profile"), program = dir / (name + "-program");
    fs::create_directories(profile);
    fs::create_directories(program);
    fs::create_symlink(test::binaryDir() / "writer" / "scrivex", program / "scrivex");
    const fs::path doc = dir / (name + ".doc");
    test::ProcessOptions options;
    options.env = {"DOCMINT_PROFILE_DIR=" + profile.string(),
                   "DOCMINT_PROGRAM_DIR=" + program.string(),
                   std::string("DOCMINT_ONE_CORE=") + (oneCore ? "1" : "0")};
    const test::ProcessResult run =
        test::runProcess({(test::binaryDir() / "frontend" / "docmint").string(), "-q", "-m", "-i",
                          pdf.string(), "-o", doc.string()},
                         options);
    EXPECT_EQ(run.exitCode, kExitOk) << run.err;
    return fs::exists(doc) ? test::readFile(doc) : std::string();
}

TEST(OneCore, TheDocumentIsTheSameOnOneCoreAsOnTwo) {
    test::TempDir dir;
    const fs::path pdf = dir.path() / "mixed.pdf";
    test::writeFile(pdf, mixedPdf(24));
    const std::string oneCore = convert(pdf, dir.path(), true);
    const std::string twoCores = convert(pdf, dir.path(), false);
    ASSERT_FALSE(oneCore.empty());
    EXPECT_NE(oneCore.find("\\pngblip"), std::string::npos);  // the pictures are in it
    EXPECT_TRUE(oneCore == twoCores)
        << "documents of " << oneCore.size() << " and " << twoCores.size() << " bytes differ";
}

}  // namespace
}  // namespace docmint
