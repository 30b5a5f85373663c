// The C example program, built against the shared library and its header only, run on a small
// document with a link and an outline.
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::PdfWriter;

TEST(ExampleProgram, WritesThePageAndPrintsLinksAndOutline) {
    // The path is checked first, so a program that was not built fails here with its name and not
    // later as a failed run.
    const fs::path program = test::binaryDir() / "examples" / "export_page";
    ASSERT_TRUE(fs::exists(program)) << program;
    test::TempDir dir;

    PdfWriter w;
    int font = w.addStandardFont("Helvetica");
    w.addPage(612, 792, "BT /F1 12 Tf 72 700 Td (Hello from page one) Tj ET", {{"F1", font}});
    w.addPage(612, 792, "BT /F1 12 Tf 72 700 Td (Page two) Tj ET 0 0 1 rg 72 72 100 50 re f",
              {{"F1", font}});
    // The writer counts pages from 0 and the program from 1, so this link is on the page asked for
    // as "2" below.
    w.addLink(1, test::Box{72, 700, 144, 720}, "/A " + PdfWriter::uriAction("http://example.com/"));
    w.setOutline({{"Start", "/Dest " + w.dest(0)}, {"Second", "/Dest " + w.dest(1)}});
    ASSERT_TRUE(w.save(dir / "in.pdf"));

    // The library's fontconfig caches live until exit, which the leak checker would report.
    test::writeFile(dir / "leaks.supp", "leak:libfontconfig.so\n");
    // The font cache goes into the test's own folder, so the run neither uses nor changes the
    // user's cache.
    const test::ProcessOptions options{
        .workingDir = dir.path(),
        .env = {"DOCMINT_PROGRAM_DIR=" + dir.path().string(),
                "XDG_CACHE_HOME=" + (dir / "cache").string(),
                "LSAN_OPTIONS=suppressions=" + (dir / "leaks.supp").string()}};
    test::ProcessResult run = test::runProcess(
        {program.string(), (dir / "in.pdf").string(), "2", (dir / "out").string()}, options);
    ASSERT_TRUE(run.ok()) << run.err;
    EXPECT_NE(run.out.find("page 2 of 2: 612 x 792 pixels"), std::string::npos) << run.out;
    // PDF measures y from the bottom and the program from the top: 792 - 720 = 72 and 792 - 700 =
    // 92.
    EXPECT_NE(run.out.find("links: 1\n  (72, 72)-(144, 92) actionURI:http://example.com/\n"),
              std::string::npos)
        << run.out;
    // The destinations made for pages 0 and 1 are printed as 1 and 2.
    EXPECT_NE(run.out.find("  Start<>,1,100,200,0,0,0,1,1,0\n  Second<>,2,100,200,0,0,0,1,1,0\n"),
              std::string::npos)
        << run.out;

    EXPECT_EQ(test::readFile(dir / "out.txt"), "Page two\n\n");
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix.
    EXPECT_EQ(test::readFile(dir / "out.svg").rfind("<?xml", 0), 0u);
    EXPECT_NE(test::readFile(dir / "out.svg").find("<polygon fill=\"#0000ff\""), std::string::npos);
    // A 14-byte file header, a 40-byte bitmap header and 792 rows of 612 x 3 = 1836 bytes.
    EXPECT_EQ(fs::file_size(dir / "out.bmp"), 14u + 40u + 1836u * 792u);

    // Usage errors and documents that do not open.
    EXPECT_EQ(test::runProcess({program.string()}, options).exitCode, 1);
    EXPECT_EQ(
        test::runProcess({program.string(), (dir / "missing.pdf").string(), "1", "x"}, options)
            .exitCode,
        2);
    // The document opens but has only two pages, and the exit code is the same as for a missing
    // file. Wrong usage gives 1 instead.
    EXPECT_EQ(
        test::runProcess({program.string(), (dir / "in.pdf").string(), "3", "x"}, options).exitCode,
        2);
}

}  // namespace
}  // namespace docmint
