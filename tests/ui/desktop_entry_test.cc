// The desktop entry: valid by the desktop's own checker, for PDFs, and the program a test user's
// desktop opens PDFs with once it has been made the default.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

namespace fs = std::filesystem;

fs::path entry() { return test::sourceDir() / "ui" / "resources" / "docmint.desktop"; }

TEST(DesktopEntryTest, IsValidAndOpensPdfFiles) {
    if (!test::haveProgram("desktop-file-validate")) GTEST_SKIP() << "no desktop-file-validate";
    const test::ProcessResult check = test::runProcess({"desktop-file-validate", entry().string()});
    EXPECT_TRUE(check.ok()) << check.out << check.err;
    EXPECT_EQ(check.out + check.err, "");  // not even a hint
    const std::string text = test::readFile(entry());
    for (const char *line : {"\nMimeType=application/pdf;\n", "\nIcon=docmint\n",
                             "\nExec=docmint -i %f\n", "\nName=Varnel PDF to Word Converter\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(DesktopEntryTest, BecomesTheDefaultForPdfsOfATestUser) {
    if (!test::haveProgram("xdg-mime")) GTEST_SKIP() << "no xdg-mime";
    test::TempDir home;
    fs::create_directories(home / "data" / "applications");
    fs::create_directories(home / "config");
    fs::copy_file(entry(), home / "data" / "applications" / "docmint.desktop");
    test::ProcessOptions user;
    user.env = {"HOME=" + home.path().string(),
                "XDG_DATA_HOME=" + (home / "data").string(),
                "XDG_CONFIG_HOME=" + (home / "config").string(),
                "XDG_CURRENT_DESKTOP=",
                "DE=",
                "KDE_FULL_SESSION=",
                "GNOME_DESKTOP_SESSION_ID="};
    const test::ProcessResult set =
        test::runProcess({"xdg-mime", "default", "docmint.desktop", "application/pdf"}, user);
    ASSERT_TRUE(set.ok()) << set.err;
    const test::ProcessResult query =
        test::runProcess({"xdg-mime", "query", "default", "application/pdf"}, user);
    ASSERT_TRUE(query.ok()) << query.err;
    EXPECT_EQ(query.out, "docmint.desktop\n");
}

}  // namespace
}  // namespace docmint
