/*
 * Checks how the engine's configuration is read: a line is split into words, the words become
 * settings, and the files they name are searched for in a fixed order of places. Each test builds
 * its own program folder, so results depend only on the files written there. The temporary folder
 * test also changes TMPDIR for the process and puts it back at the end.
 */
#include "pdflib/engine_setup.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace docmint {
namespace {

using test::TempDir;
using test::writeFile;

// The cases fix the rules of splitting. Quotes of either kind keep blanks inside a word and are
// removed, and an unclosed quote runs to the end of the line. A # makes a comment only at the
// start of a line; further on it is a word like the others. A carriage return counts as a blank,
// so files with Windows line ends read the same.
TEST(EngineSetup, ConfigWords) {
    const struct {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"textEncoding UTF-8", {"textEncoding", "UTF-8"}},
        {"  fontFile\tArial   \"/fonts/My Arial.ttf\"  ",
         {"fontFile", "Arial", "/fonts/My Arial.ttf"}},
        {"fontFile 'a b' c", {"fontFile", "a b", "c"}},
        {"# a comment line", {}},
        {"#textEncoding UTF-8", {}},
        {"errQuiet yes # not a comment", {"errQuiet", "yes", "#", "not", "a", "comment"}},
        {"fontFile \"unterminated", {"fontFile", "unterminated"}},
        {"", {}},
        {"   \r", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(configWords(c.line), c.words) << c.line;
}

TEST(EngineSetup, ResourceFilesAreFoundInOrder) {
    TempDir program;
    TempDir work;
    std::filesystem::create_directories(program.path() / "Resource" / "CMap");
    // both.txt exists in three places, so the returned path shows which place won: the name as
    // given comes first, then Resource. The copy in CMap must never be the answer here, and
    // cmap-only.txt shows that CMap is searched last.
    writeFile(program / "Resource/both.txt", "resource");
    writeFile(program / "Resource/CMap/both.txt", "cmap");
    writeFile(program / "Resource/CMap/cmap-only.txt", "cmap");
    writeFile(work / "both.txt", "as given");

    const auto given = (work / "both.txt").string();
    EXPECT_EQ(findResourceFile(given, program.path()), std::filesystem::path(given));
    // Only the file name and extension are looked for in the resource folders.
    EXPECT_EQ(findResourceFile("/no/such/dir/both.txt", program.path()),
              program.path() / "Resource" / "both.txt");
    // Backslashes separate folders here as well, on every platform, so a Windows path is cut down
    // to cmap-only.txt.
    EXPECT_EQ(findResourceFile("C:\\fonts\\cmap-only.txt", program.path()),
              program.path() / "Resource" / "CMap" / "cmap-only.txt");
    EXPECT_FALSE(findResourceFile("missing.txt", program.path()));
    EXPECT_FALSE(findResourceFile("", program.path()));
}

TEST(EngineSetup, TemporaryFolderOnlyOffersPrivateFilesOfOurs) {
    TempDir program;
    TempDir tmp;
    const char *old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer that getenv returned. After this, `old`
    // only tells whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);

    writeFile(tmp / "mine.lst", "x");
    ::chmod((tmp / "mine.lst").c_str(), 0600);
    writeFile(tmp / "shared.lst", "x");
    ::chmod((tmp / "shared.lst").c_str(), 0666);
    // The link leads to a file that is accepted under its own name, so the refusal below is down
    // to the link itself.
    std::filesystem::create_symlink(tmp / "mine.lst", tmp / "link.lst");

    EXPECT_EQ(findResourceFile("mine.lst", program.path()), tmp.path() / "mine.lst");
    EXPECT_FALSE(findResourceFile("shared.lst", program.path()));  // others may write it
    EXPECT_FALSE(findResourceFile("link.lst", program.path()));

    // A variable that was not set is removed again, because an empty TMPDIR is not the same as
    // none.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(EngineSetup, ConfigurationCommands) {
    TempDir program;
    std::filesystem::create_directories(program.path() / "Resource");
    writeFile(program / "Resource/arial.ttf", "font");
    const std::string text =
        "# engine settings\n"
        "textEncoding Latin1\n"
        "fontFile Arial C:\\Windows\\Fonts\\arial.ttf\n"
        "displayFontTT Missing missing.ttf\n"
        "errQuiet no\n"
        "cMapDir Adobe-Japan1 /usr/share/cmap\n"  // tables come from poppler-data
        "textEncoding\n";                         // malformed: ignored
    const EngineConfig config = parseEngineConfig(text, program.path());
    // Only Arial is listed: missing.ttf is found nowhere, so its line adds no entry.
    ASSERT_EQ(config.fontFiles.size(), 1u);
    EXPECT_EQ(config.fontFiles[0].first, "Arial");
    // The Windows folder in the command does not exist here, so the font is found in Resource by
    // its file name.
    EXPECT_EQ(config.fontFiles[0].second, program.path() / "Resource" / "arial.ttf");
    // The last line, which has no value, must not wipe out the encoding set earlier.
    EXPECT_EQ(config.textEncoding, "Latin1");
    EXPECT_EQ(config.errQuiet, false);
}

TEST(EngineSetup, ConfigIsReadFromTheProgramsResourceFolder) {
    test::IsolatedSettings settings;
    const auto program = settings.dir() / "program";
    std::filesystem::create_directories(program / "Resource");
    writeFile(program / "Resource" / "config.lst", "textEncoding UCS-2\n");
    // The caller passes the program folder, and the Resource/config.lst part is added by the
    // function.
    auto config = loadEngineConfig(program);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->textEncoding, "UCS-2");
}

}  // namespace
}  // namespace docmint
