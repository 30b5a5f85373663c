/*
 * Checks the process helpers against ordinary command-line tools, and the PDF helpers against an
 * office conversion and a sample kept in the source tree. Most tests go through runProcess() and
 * compare exit state and captured output. The conversion test is skipped without soffice, while
 * both document tests need pdftotext.
 */
#include "tests/support/run_process.h"

#include <gtest/gtest.h>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include "tests/support/test_env.h"

namespace docmint::test {
namespace {

TEST(RunProcess, ArgumentsReachTheProgramLiterally) {
    // Nothing here may be read by a shell: quotes, spaces, substitutions stay as they are.
    ProcessResult r = runProcess({"printf", "%s|", "a b", "$(echo x);`y` *", "'q'"});
    ASSERT_TRUE(r.ok());
    // printf repeats its format for each remaining argument, so three arguments give three pieces,
    // each closed by a bar.
    EXPECT_EQ(r.out, "a b|$(echo x);`y` *|'q'|");
}

TEST(RunProcess, ReportsStatusErrorsAndMissingPrograms) {
    // A program that runs and fails must be distinguishable from one that cannot be started: here
    // started is true and the exit code is not 0.
    ProcessResult failed = runProcess({"ls", "/nonexistent-docmint-path"});
    EXPECT_TRUE(failed.started);
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_FALSE(failed.err.empty());

    ProcessResult missing = runProcess({"docmint-no-such-program"});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.ok());
    // An empty argument vector is turned away before anything is spawned.
    EXPECT_FALSE(runProcess({}).started);
    EXPECT_FALSE(haveProgram("docmint-no-such-program"));
}

TEST(RunProcess, WorkingFolderEnvironmentAndLargeOutput) {
    TempDir dir;
    ProcessResult pwd = runProcess({"pwd", "-P"}, {.workingDir = dir.path()});
    // pwd -P resolves symbolic links, so the expected path has to be canonical as well.
    EXPECT_EQ(pwd.out, std::filesystem::canonical(dir.path()).string() + "\n");

    ProcessResult env = runProcess({"printenv", "DOCMINT_RUN_PROCESS_PROBE"},
                                   {.env = {"DOCMINT_RUN_PROCESS_PROBE=v 1"}});
    EXPECT_EQ(env.out, "v 1\n");

    // More than a pipe holds, on both channels at once.
    writeFile(dir / "big", std::string(300000, 'x'));
    // cat goes on after the file it cannot find, so its error message falls between two copies of
    // 300000 bytes, and both copies must arrive in full.
    ProcessResult big = runProcess(
        {"cat", (dir / "big").string(), (dir / "missing").string(), (dir / "big").string()});
    EXPECT_EQ(big.out.size(), 600000u);
    EXPECT_FALSE(big.err.empty());
}

// The office conversion and the committed sample both come from the same producer; one
// conversion only, as it takes seconds.
TEST(OfficeDocuments, HtmlBecomesPdfWithItsText) {
    if (!haveProgram("soffice")) GTEST_SKIP() << "soffice is not installed";
    TempDir dir;
    auto pdf = officeToPdf(
        "<html><body><h1>Office heading</h1><p>Plain <b>bold</b> words.</p></body></html>", "html",
        dir.path());
    ASSERT_TRUE(pdf.has_value());
    auto text = pdfToText(*pdf);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("Office heading"), std::string::npos);
    EXPECT_NE(text->find("Plain bold words."), std::string::npos);
    // The dot is refused as not alphanumeric, before any file is written or program started.
    EXPECT_FALSE(officeToPdf("x", "../x", dir.path()).has_value());
}

TEST(OfficeDocuments, CommittedSampleHasThreePagesOfText) {
    std::filesystem::path sample = sourceDir() / "examples" / "sample.pdf";
    // Poppler's global has to exist before the document is built; another test in the same program
    // may already have created it.
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    PDFDoc doc(std::make_unique<GooString>(sample.string()));
    ASSERT_TRUE(doc.isOk());
    EXPECT_EQ(doc.getNumPages(), 3);
    auto text = pdfToText(sample);
    ASSERT_TRUE(text.has_value());
    // Each word is streamed on failure, so the message shows which one is absent.
    for (const char *expected : {"Quarterly Report", "northern", "September", "colour map"})
        EXPECT_NE(text->find(expected), std::string::npos) << expected;
}

}  // namespace
}  // namespace docmint::test
