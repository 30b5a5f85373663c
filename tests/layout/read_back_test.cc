// Small print converted end to end: a PDF of lines from 5 to 9 points goes through the docmint
// program and its writer, and the document, read back by headless LibreOffice as plain text, has
// every word whole and in order.
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::PdfWriter;

const char *const kLine = "Solar Energy Materials Octave session";
const double kSizes[] = {5, 5.5, 6, 6.5, 7, 7.5, 8, 9};

std::vector<std::string> wordsOf(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// One line per size in a sans face that draws its spaces, then one per size in a serif face whose
// words are set apart by the text array alone.
std::string smallPrintPdf() {
    PdfWriter w;
    const int sans = w.addTrueTypeFont(PdfWriter::findFontFile("Liberation Sans"));
    const int serif = w.addTrueTypeFont(PdfWriter::findFontFile("Liberation Serif"));
    std::string content;
    double y = 740;
    for (double size : kSizes) {
        content += "BT /F1 " + PdfWriter::number(size) + " Tf 72.3 " + PdfWriter::number(y) +
                   " Td " + PdfWriter::literal(kLine) + " Tj ET\n";
        y -= 2 * size;
    }
    for (double size : kSizes) {
        content += "BT /F2 " + PdfWriter::number(size) + " Tf 72.3 " + PdfWriter::number(y) +
                   " Td [(Solar) -250 (En) 20 (ergy) -250 (Materials) -250 (Oc) -30 (tave) -250 "
                   "(session)] TJ ET\n";
        y -= 2 * size;
    }
    w.addPage(612, 792, content, {{"F1", sans}, {"F2", serif}});
    return w.bytes();
}

TEST(ReadBack, SmallPrintWordsWhole) {
    if (!test::haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    if (PdfWriter::findFontFile("Liberation Sans").empty() ||
        PdfWriter::findFontFile("Liberation Serif").empty())
        GTEST_SKIP() << "the Liberation fonts are not installed";
    test::TempDir dir;
    fs::create_directories(dir / "profile");
    fs::create_directories(dir / "program");
    fs::create_symlink(test::binaryDir() / "writer" / "scrivex", dir / "program" / "scrivex");
    test::writeFile(dir / "small.pdf", smallPrintPdf());

    const fs::path doc = dir / "small.doc";
    test::ProcessOptions options;
    options.env = {"DOCMINT_PROFILE_DIR=" + (dir / "profile").string(),
                   "DOCMINT_PROGRAM_DIR=" + (dir / "program").string()};
    const test::ProcessResult converted =
        test::runProcess({(test::binaryDir() / "frontend" / "docmint").string(), "-q", "-m", "-i",
                          (dir / "small.pdf").string(), "-o", doc.string()},
                         options);
    ASSERT_TRUE(converted.ok()) << converted.err;

    const test::ProcessResult read = test::runProcess(
        {"soffice", "--headless", "--norestore",
         "-env:UserInstallation=file://" + (dir / "office").string(), "--convert-to",
         "txt:Text (encoded):UTF8", "--outdir", (dir / "text").string(), doc.string()},
        {{}, {"HOME=" + (dir / "office").string()}});
    ASSERT_TRUE(read.ok()) << read.err;
    std::string text = test::readFile(dir / "text" / "small.txt");
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // byte order mark

    std::vector<std::string> expected;
    for (size_t k = 0; k < 2 * std::size(kSizes); ++k)
        for (const std::string &word : wordsOf(kLine)) expected.push_back(word);
    EXPECT_EQ(wordsOf(text), expected);
}

}  // namespace
}  // namespace docmint
