/*
 * Checks how settings are read from and written to two kinds of INI text file: the profile, and
 * config.ini, whose user's copy is asked before the installation's, key by key. Tables of file
 * contents pin the parsing and rewriting rules; later tests change files behind the store's back,
 * block them, move the folders through environment variables and run threads against each other.
 * Values kept between reads must not show: a read gives what is on disk at that moment. A test
 * first makes an IsolatedSettings, so that the paths lead into a folder of its own.
 */
#include "config/settings.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_env.h"

namespace docmint {
namespace {

using test::IsolatedSettings;
using test::readFile;
using test::writeFile;

// ---- Reading ------------------------------------------------------------------------------------

struct ReadCase {
    // Also the name of the test, with characters other than letters and digits turned into _, so
    // two names have to differ after that change.
    const char *name;
    const char *file;
    const char *section;
    const char *key;
    int expectedInt;           // read with default 77
    const char *expectedText;  // read with default "dflt"
};

// An integer is an optional sign, then decimal digits or 0x and hexadecimal ones, up to the first
// character that does not fit. Text without digits gives 0; the default 77 is for a missing key or
// an empty value, while the text reader returns an empty value as it is. Large numbers keep their
// low 32 bits: 4294967297 is 2^32 + 1 and reads as 1. Of two sections with the same name the first
// counts.
const ReadCase kReadCases[] = {
    {"plain", "[ZoomRatio]\nZoom=150\n", "ZoomRatio", "Zoom", 150, "150"},
    {"names ignore case", "[zoomratio]\nZOOM=150\n", "ZoomRatio", "zoom", 150, "150"},
    {"blanks around names and value", "  [ ZoomRatio ]  \n  Zoom  =  150  \n", "ZoomRatio", "Zoom",
     150, "150"},
    {"crlf file", "[ZoomRatio]\r\nZoom=150\r\n", "ZoomRatio", "Zoom", 150, "150"},
    {"no final line end", "[ZoomRatio]\nZoom=150", "ZoomRatio", "Zoom", 150, "150"},
    {"digits then junk", "[S]\nK=12abc\n", "S", "K", 12, "12abc"},
    {"negative", "[S]\nK=-5\n", "S", "K", -5, "-5"},
    {"plus sign", "[S]\nK=+7\n", "S", "K", 7, "+7"},
    {"no digits", "[S]\nK=abc\n", "S", "K", 0, "abc"},
    {"sign alone", "[S]\nK=-\n", "S", "K", 0, "-"},
    {"hexadecimal", "[S]\nK=0x1F\n", "S", "K", 31, "0x1F"},
    {"negative hexadecimal", "[S]\nK=-0X10g\n", "S", "K", -16, "-0X10g"},
    {"blank after sign", "[S]\nK=- 5\n", "S", "K", 0, "- 5"},
    {"no other prefixes", "[S]\nK=0b11\n", "S", "K", 0, "0b11"},
    {"decimal point stops", "[S]\nK=3.9\n", "S", "K", 3, "3.9"},
    {"wraps past 32 bits", "[S]\nK=4294967297\n", "S", "K", 1, "4294967297"},
    {"2^32 wraps to 0", "[S]\nK=4294967296\n", "S", "K", 0, "4294967296"},
    {"negative wraps", "[S]\nK=-4294967297\n", "S", "K", -1, "-4294967297"},
    {"empty value", "[S]\nK=\n", "S", "K", 77, ""},
    {"quotes removed", "[S]\nK=\"a b\"\n", "S", "K", 0, "a b"},
    {"value with equals", "[S]\nK=a=b\n", "S", "K", 0, "a=b"},
    {"missing key", "[S]\nOther=1\n", "S", "K", 77, "dflt"},
    {"missing section", "[T]\nK=1\n", "S", "K", 77, "dflt"},
    {"key of the next section", "[S]\nA=1\n[T]\nK=2\n", "S", "K", 77, "dflt"},
    {"key before any section", "K=5\n[S]\n", "S", "K", 77, "dflt"},
    {"commented key", "[S]\n;K=5\n#K=6\n", "S", "K", 77, "dflt"},
    {"first of two sections", "[S]\nK=1\n[S]\nK=2\n", "S", "K", 1, "1"},
    {"empty file", "", "S", "K", 77, "dflt"},
    {"utf-8 mark before the first section", "\xEF\xBB\xBF[S]\nK=4\n", "S", "K", 4, "4"},
};

class ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, ReadsIntegerAndText) {
    IsolatedSettings settings;
    const ReadCase &c = GetParam();
    // One content, three places: the profile, then the installation's config.ini, then the user's,
    // with the same results expected.
    writeFile(profilePath(), c.file);
    EXPECT_EQ(readProfileInt(c.section, c.key, 77), c.expectedInt);
    EXPECT_EQ(readProfileText(c.section, c.key, "dflt"), c.expectedText);
    // config.ini reads the same from the installation's file and from the user's.
    std::filesystem::create_directories(userConfigPath().parent_path());
    for (const std::filesystem::path &config : {dataConfigPath(), userConfigPath()}) {
        SCOPED_TRACE(config);
        writeFile(config, c.file);
        EXPECT_EQ(readConfigInt(c.section, c.key, 77), c.expectedInt);
        EXPECT_EQ(readConfigText(c.section, c.key, "dflt"), c.expectedText);
        // Removed before the next round, so that the user's file is read with no installation's
        // file to fill in missing keys.
        std::filesystem::remove(config);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ReadTest, testing::ValuesIn(kReadCases), [](const auto &info) {
    std::string name;
    for (const char *p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(Settings, TextIsCutToTheLimitButNeverInsideACharacter) {
    IsolatedSettings settings;
    writeFile(dataConfigPath(),
              "[FontNameMapping]\n"
              "Long=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n"
              "Accented=ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\xC3\xA9xyz\n");
    // The limit without an argument is 31 bytes: 26 letters and the five digits 01234 fill it.
    EXPECT_EQ(readConfigText("FontNameMapping", "Long", "Arial"),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_EQ(readConfigText("FontNameMapping", "Long", "Arial", 3), "ABC");
    // The two-byte character at bytes 31-32 does not fit in 31: it is left out whole.
    EXPECT_EQ(readConfigText("FontNameMapping", "Accented", "Arial"),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    // The limit holds for the default handed in as well as for a value from the file.
    EXPECT_EQ(readConfigText("FontNameMapping", "Missing", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

// ---- Defaults -----------------------------------------------------------------------------------

TEST(Settings, WithNeitherFilePresentEveryReaderGetsItsDefault) {
    IsolatedSettings settings;
    struct IntDefault {
        const char *section, *key;
        int value;
    };
    const IntDefault profile[] = {
        {"ZoomRatio", "Zoom", 100},
        {"PageRangeType", "Type", 0},
        {"PageRange", "From", 1},
        {"PageRange", "To", 100000},
        {"Preview", "Flag", 0},
        {"JpgQuality", "Quality", 75},
        {"m_bUseTextBox", "Flag", 0},
        {"m_bAutoSpace", "Flag", 1},
        {"CHtml2pdf", "m_bMergeRows", 1},
        {"CHtml2pdf", "m_bDeleteLineBreaks", 0},
        {"CLanguageDlg", "m_idxLanguage", 0},
        {"CGraphicsDlg", "m_bDeleteGraphics", 0},
        {"CGraphicsDlg", "m_bDeletePictures", 0},
        {"WindowsTopMost", "Flag", 0},
    };
    for (const IntDefault &d : profile)
        EXPECT_EQ(readProfileInt(d.section, d.key, d.value), d.value) << d.section << "/" << d.key;
    EXPECT_EQ(readProfileText("FilePath", "LastOpenPath", "C:\\"), "C:\\");
    EXPECT_EQ(readProfileText("htmSaveDefaultDirectory", "Path", ""), "");
    EXPECT_EQ(readConfigInt("Docmint", "CharSpaces", 100), 100);
    EXPECT_EQ(readConfigInt("FontNameMapping", "FontCount", 0), 0);
    EXPECT_EQ(readConfigText("FontNameMapping", "DefaultFontName", "Arial"), "Arial");
    EXPECT_EQ(readConfigText("FontNameMapping", "PdfFontName1", "Default"), "Default");
    // Reading creates nothing.
    EXPECT_FALSE(std::filesystem::exists(profilePath()));
    EXPECT_FALSE(std::filesystem::exists(userConfigPath()));
    EXPECT_FALSE(std::filesystem::exists(dataConfigPath()));
}

// ---- Writing ------------------------------------------------------------------------------------

struct WriteCase {
    const char *name;
    // Null if the file does not exist before the write.
    const char *before;
    const char *section;
    const char *key;
    const char *value;
    const char *after;
};

// A replaced value stays on its line, under the spelling of section and key that the file has, and
// blanks after the old value go. A new key follows the section's last key, ahead of trailing
// comments; a new section goes to the end after a blank line. The file's line ends and UTF-8 mark
// are kept. A value is cut at its first line break, so x followed by [Docmint] stores x and cannot
// open a section of its own.
const WriteCase kWriteCases[] = {
    {"new file", nullptr, "ZoomRatio", "Zoom", "150", "[ZoomRatio]\nZoom=150\n"},
    {"replace keeps everything else",
     "; my settings\n\n[ZoomRatio]\nZoom=100 \nOther=x\n\n[Next]\nA=1\n", "zoomratio", "ZOOM",
     "150", "; my settings\n\n[ZoomRatio]\nZoom=150\nOther=x\n\n[Next]\nA=1\n"},
    {"new key goes after the section's last key", "[S]\nA=1\n; trailing comment\n\n[T]\nB=2\n", "S",
     "K", "9", "[S]\nA=1\nK=9\n; trailing comment\n\n[T]\nB=2\n"},
    {"new key in an empty section at the end", "[S]", "S", "K", "9", "[S]\nK=9\n"},
    {"new section is appended", "[S]\nA=1\n", "T", "K", "9", "[S]\nA=1\n\n[T]\nK=9\n"},
    {"new section after a file without final line end", "[S]\nA=1", "T", "K", "9",
     "[S]\nA=1\n\n[T]\nK=9\n"},
    {"crlf file stays crlf", "[S]\r\nA=1\r\n", "S", "K", "9", "[S]\r\nA=1\r\nK=9\r\n"},
    {"replace in crlf file", "[S]\r\nK=1\r\nA=2\r\n", "S", "K", "9", "[S]\r\nK=9\r\nA=2\r\n"},
    {"line break keeps only the first line", "[S]\nA=1\n", "S", "A", "x\n[Docmint]\nCharSpaces=0",
     "[S]\nA=x\n"},
    {"empty value", "[S]\nA=1\n", "S", "A", "", "[S]\nA=\n"},
    {"utf-8 mark stays", "\xEF\xBB\xBF[S]\nA=1\n", "S", "A", "2", "\xEF\xBB\xBF[S]\nA=2\n"},
};

class WriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteTest, KeepsTheRestOfTheFile) {
    IsolatedSettings settings;
    const WriteCase &c = GetParam();
    if (c.before != nullptr) writeFile(profilePath(), c.before);
    EXPECT_TRUE(writeProfileText(c.section, c.key, c.value));
    EXPECT_EQ(readFile(profilePath()), c.after);
}

INSTANTIATE_TEST_SUITE_P(Settings, WriteTest, testing::ValuesIn(kWriteCases), [](const auto &info) {
    std::string name;
    for (const char *p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(Settings, AValueWrittenByOneCallIsReadByTheNext) {
    IsolatedSettings settings;
    EXPECT_TRUE(writeProfileInt("ZoomRatio", "Zoom", 150));
    EXPECT_EQ(readProfileInt("ZoomRatio", "Zoom", 100), 150);
    EXPECT_TRUE(writeProfileInt("PageRange", "From", -3));
    EXPECT_EQ(readProfileText("PageRange", "From", ""), "-3");
    EXPECT_EQ(readProfileInt("ZoomRatio", "Zoom", 100), 150);
    EXPECT_TRUE(writeConfigText("Docmint", "CharSpaces", "40"));
    EXPECT_EQ(readConfigInt("Docmint", "CharSpaces", 100), 40);
    EXPECT_TRUE(writeProfileText("FilePath", "LastOpenPath", "/home/user/PDF files"));
    EXPECT_EQ(readProfileText("FilePath", "LastOpenPath", "C:\\"), "/home/user/PDF files");
    // Nothing is left behind beside the files, and nothing is written into the installation.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(profilePath().parent_path()),
                            std::filesystem::directory_iterator()),
              2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(userConfigPath().parent_path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(std::filesystem::is_empty(dataDirectory()));
}

// A key the user's config.ini holds hides the installation's, even with an empty value (which
// reads as the default); the other keys still come from the installation. A user's file that
// cannot be read leaves the installation's in force.
TEST(Settings, TheUsersConfigComesFirstKeyByKey) {
    IsolatedSettings settings;
    writeFile(dataConfigPath(),
              "[Docmint]\nCharSpaces=50\n[FontNameMapping]\nFontCount=3\n"
              "DefaultFontName=Data\n");
    std::filesystem::create_directories(userConfigPath().parent_path());
    // FontCount is present but empty, so the installation's 3 is hidden and the caller's default 0
    // comes back. The lower-case names match all the same.
    writeFile(userConfigPath(), "[fontnamemapping]\nfontcount=\nDefaultFontName=Mine\n");
    EXPECT_EQ(readConfigInt("Docmint", "CharSpaces", 100), 50);
    EXPECT_EQ(readConfigInt("FontNameMapping", "FontCount", 0), 0);
    EXPECT_EQ(readConfigText("FontNameMapping", "DefaultFontName", "Arial"), "Mine");
    EXPECT_TRUE(writeConfigText("Docmint", "CharSpaces", "40"));
    EXPECT_EQ(readConfigInt("Docmint", "CharSpaces", 100), 40);
    EXPECT_EQ(readIntFrom(dataConfigPath(), "Docmint", "CharSpaces", 100), 50);

    // A folder in the file's place makes it unreadable: reads go on to the installation's file,
    // and a write fails instead of replacing what is there.
    std::filesystem::remove(userConfigPath());
    std::filesystem::create_directory(userConfigPath());
    EXPECT_EQ(readConfigInt("Docmint", "CharSpaces", 100), 50);
    EXPECT_FALSE(writeConfigText("Docmint", "CharSpaces", "40"));
}

// Reading a file again gives what it holds now, whatever changed it since and however little: a
// change in place of the same size at once, a file or its folder made or removed, its folder
// moved away and another made in its place, a link's target changed.
TEST(Settings, EveryReadSeesTheFileAsItIsNow) {
    IsolatedSettings settings;
    namespace fs = std::filesystem;
    const fs::path user = userConfigPath();
    const auto zoom = [] { return readConfigInt("ZoomRatio", "Zoom", 100); };
    const auto zoomIs = [](int value) {
        return "[ZoomRatio]\nZoom=" + std::to_string(value) + "\n";
    };
    EXPECT_EQ(zoom(), 100);  // no folder, no file
    fs::create_directories(user.parent_path());
    EXPECT_EQ(zoom(), 100);
    writeFile(user, zoomIs(110));
    EXPECT_EQ(zoom(), 110);
    // Neither the size nor, within one clock tick, the time of the file need differ from before,
    // so comparing these would miss the change.
    writeFile(user, zoomIs(120));  // in place, the same size
    EXPECT_EQ(zoom(), 120);
    fs::remove(user);
    EXPECT_EQ(zoom(), 100);
    writeFile(user, zoomIs(130));
    EXPECT_EQ(zoom(), 130);
    fs::remove_all(user.parent_path());
    EXPECT_EQ(zoom(), 100);
    fs::create_directories(user.parent_path());
    writeFile(user, zoomIs(140));
    EXPECT_EQ(zoom(), 140);
    // The old folder lives on under another name. Something that still followed it would report
    // the 160 written there below, not the 170 of the folder now at the user's path.
    fs::rename(user.parent_path(), settings.dir() / "moved");
    fs::create_directories(user.parent_path());
    writeFile(user, zoomIs(150));
    EXPECT_EQ(zoom(), 150);
    writeFile(settings.dir() / "moved" / "config.ini", zoomIs(160));  // the folder moved away
    writeFile(user, zoomIs(170));
    EXPECT_EQ(zoom(), 170);
    fs::remove(user);
    // The link leads to the file in the moved folder, which holds 160. The next write goes to that
    // target, so the user's own folder does not change at all.
    fs::create_symlink(settings.dir() / "moved" / "config.ini", user);
    EXPECT_EQ(zoom(), 160);
    writeFile(settings.dir() / "moved" / "config.ini", zoomIs(180));
    EXPECT_EQ(zoom(), 180);
}

// Changes that no watch of the file's folder sees; each read after one must give what is on disk.
struct UnseenChange {
    const char *name;
    // Makes the user's config.ini hold zoom 110, in the way the change needs.
    void (*prepare)(const std::filesystem::path &dir, const std::filesystem::path &user);
    // Makes it hold 120 without a word to the folder watched.
    void (*change)(const std::filesystem::path &dir, const std::filesystem::path &user);
};

std::string zoomFile(int value) { return "[ZoomRatio]\nZoom=" + std::to_string(value) + "\n"; }

const UnseenChange kUnseenChanges[] = {
    {"folder link pointed elsewhere",
     [](const std::filesystem::path &dir, const std::filesystem::path &user) {
         std::filesystem::create_directories(dir / "a");
         std::filesystem::create_directories(dir / "b");
         writeFile(dir / "a" / "config.ini", zoomFile(110));
         writeFile(dir / "b" / "config.ini", zoomFile(120));
         // Only the level above is made: the last part of the path has to be the link itself.
         std::filesystem::create_directories(user.parent_path().parent_path());
         std::filesystem::create_directory_symlink(dir / "a", user.parent_path());
     },
     [](const std::filesystem::path &dir, const std::filesystem::path &user) {
         // The new link is made under another name and renamed over the old one. Folder a, to
         // which the old link led, is left as it was, so a watch on it stays silent.
         std::filesystem::create_directory_symlink(dir / "b", dir / "next");
         std::filesystem::rename(dir / "next", user.parent_path());  // in one step, as ln -sfn
     }},
    {"folder above renamed away and made again",
     [](const std::filesystem::path &, const std::filesystem::path &user) {
         std::filesystem::create_directories(user.parent_path());
         writeFile(user, zoomFile(110));
     },
     [](const std::filesystem::path &dir, const std::filesystem::path &user) {
         // The watched folder is carried along inside the renamed one. Its contents do not change,
         // but the path now leads to a new folder and file.
         std::filesystem::rename(user.parent_path().parent_path(), dir / "away");
         std::filesystem::create_directories(user.parent_path());
         writeFile(user, zoomFile(120));
     }},
    {"hard link edited through its other name",
     [](const std::filesystem::path &dir, const std::filesystem::path &user) {
         std::filesystem::create_directories(user.parent_path());
         writeFile(user, zoomFile(110));
         // Both names stand for one file, and the second is in another folder. A folder's watch
         // reports changes made through the names in that folder, so a write through this one goes
         // unreported.
         std::filesystem::create_hard_link(user, dir / "other-name.ini");
     },
     [](const std::filesystem::path &dir, const std::filesystem::path &) {
         writeFile(dir / "other-name.ini", zoomFile(120));  // in place: the same file
     }},
    {"watch queue overflowed",
     [](const std::filesystem::path &, const std::filesystem::path &user) {
         std::filesystem::create_directories(user.parent_path());
         writeFile(user, zoomFile(110));
     },
     [](const std::filesystem::path &dir, const std::filesystem::path &user) {
         // More events than the kernel queues (16,384 by default), then the folder removed and made
         // again: the end of its watch is lost with the rest.
         for (int i = 0; i < 17000; ++i) {
             // A round creates and deletes a file, which is at least two events, so 17,000 rounds
             // make more than twice what the queue holds by default.
             const std::filesystem::path name = user.parent_path() / std::to_string(i % 2);
             writeFile(name, "");
             std::filesystem::remove(name);
         }
         std::filesystem::remove_all(user.parent_path());
         std::filesystem::create_directories(user.parent_path());
         writeFile(user, zoomFile(120));
         (void)dir;
     }},
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of
// UnseenChange; without it a failure would show the raw bytes of the struct.
void PrintTo(const UnseenChange &c, std::ostream *os) { *os << c.name; }

class UnseenChangeTest : public testing::TestWithParam<UnseenChange> {};

TEST_P(UnseenChangeTest, TheNextReadGivesWhatIsOnDisk) {
    IsolatedSettings settings;
    const std::filesystem::path user = userConfigPath();
    const auto zoom = [] { return readConfigInt("ZoomRatio", "Zoom", 100); };
    GetParam().prepare(settings.dir(), user);
    // The first read takes the value from disk, the second may be answered from what was kept.
    // Both come before the change, so that there is an old value to get wrong.
    ASSERT_EQ(zoom(), 110);
    ASSERT_EQ(zoom(), 110);  // kept
    GetParam().change(settings.dir(), user);
    EXPECT_EQ(zoom(), 120);
    // The store's own write is read back.
    ASSERT_TRUE(writeConfigText("ZoomRatio", "Zoom", "130"));
    EXPECT_EQ(zoom(), 130);
}

INSTANTIATE_TEST_SUITE_P(Settings, UnseenChangeTest, testing::ValuesIn(kUnseenChanges),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A file system mounted over the folder (a bind mount) changes nothing a watch sees either. Run in
// a child of its own, in a mount namespace of its own where the kernel allows one.
TEST(Settings, AFolderMountedOverIsReadFromTheMount) {
    IsolatedSettings settings;
    const std::filesystem::path user = userConfigPath();
    std::filesystem::create_directories(user.parent_path());
    std::filesystem::create_directories(settings.dir() / "other");
    writeFile(user, zoomFile(110));
    writeFile(settings.dir() / "other" / "config.ini", zoomFile(120));
    // The child reports by exit code: 0 for success, 1 if the value before the mount is wrong, 2
    // if the one after it is, 77 if the system refuses the namespace or the mount. It leaves by
    // _exit, so neither the test framework's cleanup nor the destructor of settings runs a second
    // time in it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Asked before unshare, because in the new user namespace the ids read as unmapped until
        // the maps below are written.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
        // An unprivileged process may write gid_map only after setgroups is denied, so this line
        // comes first. The maps make the user root inside the namespace.
        writeFile("/proc/self/setgroups", "deny");
        writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        // Reads once before the mount, so that a value is held when the folder is covered.
        if (readConfigInt("ZoomRatio", "Zoom", 100) != 110) ::_exit(1);
        // The bind mount covers the folder with the other one in this child's namespace; the
        // parent does not see it, and it is gone when the child ends.
        if (::mount((settings.dir() / "other").c_str(), user.parent_path().c_str(), nullptr,
                    MS_BIND, nullptr) != 0)
            ::_exit(77);
        ::_exit(readConfigInt("ZoomRatio", "Zoom", 100) == 120 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for this user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Settings, AConfigWriteCreatesTheUsersFolder) {
    IsolatedSettings settings;
    std::filesystem::path folder = settings.dir() / "fresh";
    // The variable is looked up when a path is needed, so setting it after settings was made takes
    // effect. Neither fresh nor the docmint folder in it exists yet.
    setenv("DOCMINT_PROFILE_DIR", folder.c_str(), 1);
    EXPECT_TRUE(writeConfigText("Docmint", "CharSpaces", "0"));
    EXPECT_EQ(readFile(folder / "docmint" / "config.ini"), "[Docmint]\nCharSpaces=0\n");
}

TEST(Settings, WriteCreatesTheProfileFolder) {
    IsolatedSettings settings;
    std::filesystem::path folder = settings.dir() / "fresh" / "nested";
    // Two levels are absent, so the write has to make the parent folder as well.
    setenv("DOCMINT_PROFILE_DIR", folder.c_str(), 1);
    EXPECT_TRUE(writeProfileInt("ZoomRatio", "Zoom", 120));
    EXPECT_EQ(readFile(folder / "docmint.INI"), "[ZoomRatio]\nZoom=120\n");
}

TEST(Settings, AFileThatCannotBeReadIsNeitherReadNorReplaced) {
    IsolatedSettings settings;
    // A folder where the profile should be: unreadable as a file.
    std::filesystem::create_directory(profilePath());
    std::filesystem::path inside = profilePath() / "keep";
    writeFile(inside, "data");
    EXPECT_EQ(readProfileInt("ZoomRatio", "Zoom", 100), 100);
    // The write has to refuse: taking the unreadable file for an empty one would put a new file
    // with a single key in its place.
    EXPECT_FALSE(writeProfileInt("ZoomRatio", "Zoom", 150));
    EXPECT_EQ(readFile(inside), "data");
}

TEST(Settings, KeepsTheFilesPermissions) {
    IsolatedSettings settings;
    writeFile(profilePath(), "[S]\nA=1\n");
    // A changed value arrives as a new file in place of the old one, so the old mode has to be
    // carried over; 0640 is not what a common umask of 022 would give.
    std::filesystem::permissions(profilePath(), std::filesystem::perms(0640));
    EXPECT_TRUE(writeProfileInt("S", "A", 2));
    EXPECT_EQ(std::filesystem::status(profilePath()).permissions(), std::filesystem::perms(0640));
}

// Writing the value a file holds already leaves the file itself in place; another value replaces
// it.
TEST(Settings, AValueAlreadyThereIsNotWrittenAgain) {
    IsolatedSettings settings;
    writeFile(profilePath(), "[S]\nA=1\n");
    // The inode number tells whether the path still leads to the same file; an edit in place would
    // keep it, a replacement gives another.
    const auto inode = [] {
        struct stat info {};
        EXPECT_EQ(::stat(profilePath().c_str(), &info), 0);
        return info.st_ino;
    };
    const ino_t before = inode();
    EXPECT_TRUE(writeProfileInt("S", "A", 1));
    EXPECT_EQ(inode(), before);
    EXPECT_TRUE(writeProfileInt("S", "A", 2));
    EXPECT_NE(inode(), before);
    EXPECT_EQ(readFile(profilePath()), "[S]\nA=2\n");
}

TEST(Settings, InvalidNamesAreNotWritten) {
    IsolatedSettings settings;
    // These names could not be read back as written: a ], an = or a line break would end them
    // early. A bad name is refused, unlike a value with a line break, which is cut.
    EXPECT_FALSE(writeProfileInt("", "Zoom", 1));
    EXPECT_FALSE(writeProfileInt("Zoom]Ratio", "Zoom", 1));
    EXPECT_FALSE(writeProfileInt("ZoomRatio", "Zo=om", 1));
    EXPECT_FALSE(writeProfileInt("ZoomRatio", "Zoom\n[X]", 1));
    EXPECT_FALSE(std::filesystem::exists(profilePath()));
}

// ---- Where the files are ------------------------------------------------------------------------

TEST(Settings, FolderChoice) {
    IsolatedSettings settings;
    std::filesystem::path dir = settings.dir();
    // First choice is DOCMINT_PROFILE_DIR, then XDG_CONFIG_HOME if it is an absolute path, then
    // .config under HOME. The profile lies directly in that folder, config.ini one level deeper in
    // docmint.
    EXPECT_EQ(profilePath(), dir / "profile" / "docmint.INI");
    EXPECT_EQ(userConfigPath(), dir / "profile" / "docmint" / "config.ini");
    EXPECT_EQ(dataConfigPath(), dir / "program" / "config.ini");
    EXPECT_EQ(programDirectory(), dir / "program");

    // HOME is changed below for the whole process, so it is put back before the rest of the test.
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    unsetenv("DOCMINT_PROFILE_DIR");
    setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    EXPECT_EQ(profilePath(), dir / "xdg" / "docmint.INI");
    EXPECT_EQ(userConfigPath(), dir / "xdg" / "docmint" / "config.ini");
    setenv("XDG_CONFIG_HOME", "relative/xdg", 1);  // ignored, as the convention asks
    setenv("HOME", (dir / "home").c_str(), 1);
    EXPECT_EQ(profilePath(), dir / "home" / ".config" / "docmint.INI");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(profilePath(), dir / "home" / ".config" / "docmint.INI");
    EXPECT_EQ(userConfigPath(), dir / "home" / ".config" / "docmint" / "config.ini");
    setenv("HOME", home.c_str(), 1);

    // Outside an installation (no share/docmint beside bin/) both the program and its data are
    // in the executable's folder.
    unsetenv("DOCMINT_PROGRAM_DIR");
    const std::filesystem::path executableFolder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(programDirectory(), executableFolder);
    EXPECT_EQ(dataDirectory(), executableFolder);
    EXPECT_EQ(dataConfigPath(), executableFolder / "config.ini");
}

// ---- Concurrency --------------------------------------------------------------------------------

// One thread keeps rewriting values while others read: every read finds one of the values
// written, never a part of a file (which would read as the default).
TEST(Settings, ReadersNeverSeeAPartialFile) {
    IsolatedSettings settings;
    // Padding makes the file large enough that a partial one would be noticed.
    std::string padding;
    for (int i = 0; i < 200; ++i)
        padding += "Pad" + std::to_string(i) + "=some text to make the file longer\n";
    // ZoomRatio is the last section, so a file cut before the end of its value lacks it or holds a
    // shorter number: the read then gives -1 or something below 1000 and counts as bad.
    writeFile(profilePath(), "; padding first\n[Pad]\n" + padding + "[ZoomRatio]\nZoom=1000\n");
    constexpr int kWrites = 100;
    constexpr int kMaxReads = 20000;  // per reader; readers stop earlier once the writer is done
    std::atomic<bool> writerDone{false};
    std::atomic<int> badReads{0}, reads{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&writerDone] {
        for (int i = 1; i <= kWrites; ++i) {
            writeProfileInt("ZoomRatio", "Zoom", 1000 + i);
            // Every tenth write also adds a key, so the file grows ten times during the test and
            // its size changes under the readers.
            if (i % 10 == 0)
                writeProfileText("Pad", "Extra" + std::to_string(i), std::string(i, 'x'));
        }
        writerDone = true;
    });
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < kMaxReads && !writerDone; ++i) {
                int zoom = readProfileInt("ZoomRatio", "Zoom", -1);
                if (zoom < 1000 || zoom > 1000 + kWrites) ++badReads;
                ++reads;
            }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(badReads.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_EQ(readProfileInt("ZoomRatio", "Zoom", -1), 1000 + kWrites);
}

// Two writers of different keys lose neither write.
TEST(Settings, ConcurrentWritersKeepEachOthersKeys) {
    IsolatedSettings settings;
    constexpr int kKeys = 20;
    // A write has to keep the rest of the file, so it depends on what the file held when it was
    // read. If two overlapped between reading and replacing, the later one would drop the earlier
    // one's key; 40 writes to one file give them the chance.
    auto writer = [](const char *section) {
        for (int i = 0; i < kKeys; ++i) writeProfileInt(section, "K" + std::to_string(i), i);
    };
    std::thread a(writer, "A"), b(writer, "B");
    a.join();
    b.join();
    for (int i = 0; i < kKeys; ++i) {
        // -1 tells a lost key from the value 0, which K0 holds.
        EXPECT_EQ(readProfileInt("A", "K" + std::to_string(i), -1), i);
        EXPECT_EQ(readProfileInt("B", "K" + std::to_string(i), -1), i);
    }
}

}  // namespace
}  // namespace docmint
