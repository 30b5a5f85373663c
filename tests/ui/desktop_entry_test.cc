// The desktop entry: valid by the desktop's own checker, for PDFs, and the program a test user's
// desktop opens PDFs with once it has been made the default.
#include <cstdlib>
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
    // The system's folders are the test's own too, so that what this machine has as its default
    // for PDFs is never read; they hold another viewer as the system's default, as a desktop with
    // an e-book or PDF viewer does.
    fs::create_directories(home / "system-data" / "applications");
    fs::create_directories(home / "system-config");
    test::writeFile(home / "system-data" / "applications" / "other-viewer.desktop",
                    "[Desktop Entry]\nType=Application\nName=Other viewer\nExec=true %f\n"
                    "MimeType=application/pdf;\n");
    test::writeFile(home / "system-config" / "mimeapps.list",
                    "[Default Applications]\napplication/pdf=other-viewer.desktop\n");
    test::writeFile(home / "system-data" / "applications" / "defaults.list",
                    "[Default Applications]\napplication/pdf=other-viewer.desktop\n");
    // The test user has docmint installed: the opener takes an entry only when its program is
    // found on the PATH.
    fs::create_directories(home / "bin");
    test::writeFile(home / "bin" / "docmint", "#!/bin/sh\nexit 0\n");
    fs::permissions(home / "bin" / "docmint", fs::perms::owner_all);
    const char *path = std::getenv("PATH");
    test::ProcessOptions user;
    user.env = {"PATH=" + (home / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"),
                "HOME=" + home.path().string(),
                "XDG_DATA_HOME=" + (home / "data").string(),
                "XDG_CONFIG_HOME=" + (home / "config").string(),
                "XDG_DATA_DIRS=" + (home / "system-data").string(),
                "XDG_CONFIG_DIRS=" + (home / "system-config").string(),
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
