// The table of settings: each entry reads its default from missing files, lands in its own file
// and key, and keeps to its range and length.
#include "config/settings_table.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

using test::IsolatedSettings;

// Section and key joined, such as ZoomRatio/Zoom; it labels failures and lets a setting be
// compared by name.
std::string nameOf(const Setting &s) { return std::string(s.section) + "/" + std::string(s.key); }

TEST(SettingsTable, EveryEntryReadsItsDefaultWithoutFiles) {
    IsolatedSettings settings;
    for (const Setting &s : kEverySetting) {
        if (s.type == SettingType::Text) {
            // A numbered setting has no bare key, it is read as PdfFontName1 and so on, so a
            // number has to be given here.
            const std::string value = s.numbered ? readText(s, 1) : readText(s);
            EXPECT_EQ(value, s.defaultText) << nameOf(s);
        } else {
            EXPECT_EQ(readInteger(s), s.defaultNumber) << nameOf(s);
        }
    }
    // Reading creates nothing.
    EXPECT_FALSE(std::filesystem::exists(profilePath()));
    EXPECT_FALSE(std::filesystem::exists(userConfigPath()));
    EXPECT_FALSE(std::filesystem::exists(dataConfigPath()));
}

TEST(SettingsTable, EntriesAreDistinctAndWellFormed) {
    std::set<std::tuple<SettingsFile, std::string, std::string>> seen;
    for (const Setting &s : kEverySetting) {
        // insert reports false for a repeat. File, section and key count together, since entries
        // may share a key name such as Flag in different sections.
        EXPECT_TRUE(seen.insert({s.file, std::string(s.section), std::string(s.key)}).second)
            << nameOf(s);
        if (s.type == SettingType::Flag) {
            EXPECT_TRUE(s.defaultNumber == 0 || s.defaultNumber == 1) << nameOf(s);
        }
        if (s.hasRange()) {
            EXPECT_TRUE(s.accepts(s.defaultNumber)) << nameOf(s);
        }
        if (s.type == SettingType::Text) {
            // Reads cut a default text to the limit too, so one longer than maxBytes would not
            // come back whole.
            EXPECT_LE(s.defaultText.size(), s.maxBytes) << nameOf(s);
        }
        // Numbers go with text entries only; the loops here read a numbered entry through
        // readText.
        EXPECT_TRUE(!s.numbered || s.type == SettingType::Text) << nameOf(s);
    }
}

// Each entry is written to its own file under its own section and key, and read back; config.ini's
// entries go to the user's file.
TEST(SettingsTable, EveryEntryLandsInItsFile) {
    IsolatedSettings settings;
    for (const Setting &s : kEverySetting) {
        if (s.numbered) continue;  // read only, by number
        // Writes to a config.ini setting go to the user's file, so that is where to look, although
        // reads can also fall back on the installation's.
        const std::filesystem::path file =
            s.file == SettingsFile::Profile ? profilePath() : userConfigPath();
        if (s.type == SettingType::Text) {
            ASSERT_TRUE(writeText(s, "Value")) << nameOf(s);
            EXPECT_EQ(readText(s), "Value") << nameOf(s);
            EXPECT_EQ(readTextFrom(file, s.section, s.key, ""), "Value") << nameOf(s);
        } else {
            // Differs from the default, so a lost write cannot pass as the default read back. For
            // an entry with a range, default + 1 fits only while the default lies below the upper
            // limit.
            const int value =
                s.type == SettingType::Flag ? 1 - s.defaultNumber : s.defaultNumber + 1;
            ASSERT_TRUE(writeInteger(s, value)) << nameOf(s);
            EXPECT_EQ(readInteger(s), value) << nameOf(s);
            // Reads the named file directly, past the table and its defaults; -12345 stands out if
            // the key is absent.
            EXPECT_EQ(readIntFrom(file, s.section, s.key, -12345), value) << nameOf(s);
        }
    }
}

// The document type's entry: ".doc" (0) unless the options page chose DOCX (1).
TEST(SettingsTable, DocumentTypeIsAnIndexOfTheGeneralPageFromZeroToOne) {
    const Setting &type = setting::kDocumentType;
    EXPECT_EQ(type.file, SettingsFile::Profile);
    EXPECT_EQ(nameOf(type), "COptionsDlg/m_idxDocumentType");
    EXPECT_EQ(type.defaultNumber, 0);
    EXPECT_TRUE(type.accepts(0) && type.accepts(1));
    EXPECT_FALSE(type.accepts(-1) || type.accepts(2));
    // The loops above see a setting only if it is listed in kEverySetting, so its presence there
    // is checked by name.
    EXPECT_NE(
        std::find_if(kEverySetting.begin(), kEverySetting.end(),
                     [](const Setting &s) { return nameOf(s) == nameOf(setting::kDocumentType); }),
        kEverySetting.end());
}

TEST(SettingsTable, FlagsAreWrittenAsZeroOrOne) {
    IsolatedSettings settings;
    ASSERT_TRUE(writeFlag(setting::kAutoSpace, false));
    EXPECT_EQ(readProfileText("m_bAutoSpace", "Flag", ""), "0");
    EXPECT_FALSE(readFlag(setting::kAutoSpace));
    // A number other than 0 or 1, here 7, still reads as true.
    test::writeFile(profilePath(), "[m_bAutoSpace]\nFlag=7\n");
    EXPECT_TRUE(readFlag(setting::kAutoSpace));
}

TEST(SettingsTable, NumberedKeysAndLengthLimits) {
    IsolatedSettings settings;
    EXPECT_EQ(numberedKey(setting::kPdfFontName, 3), "PdfFontName3");
    test::writeFile(dataConfigPath(),
                    "[FontNameMapping]\nPdfFontName2=" + std::string(40, 'A') +
                        "\nOsFontName2=Courier\nDefaultFontName=" + std::string(40, 'B') + "\n");
    // 40 bytes in the file, 31 returned: the limit of these entries applies when reading.
    EXPECT_EQ(readText(setting::kPdfFontName, 2), std::string(31, 'A'));
    EXPECT_EQ(readText(setting::kOsFontName, 2), "Courier");
    // The file has entry 2 but no entry 1, so this one falls back to its default.
    EXPECT_EQ(readText(setting::kOsFontName, 1), "Default");
    EXPECT_EQ(readText(setting::kDefaultFontName), std::string(31, 'B'));
}

// A snapshot reads every entry as the entry's own read does, and keeps what each file held when
// it first looked at it.
TEST(SettingsTable, ASnapshotReadsLikeEachEntryAndKeepsItsMoment) {
    IsolatedSettings settings;
    test::writeFile(
        profilePath(),
        "[ZoomRatio]\nZoom=150\n[m_bAutoSpace]\nFlag=0\n[FilePath]\nLastOpenPath=/tmp\n");
    test::writeFile(dataConfigPath(),
                    "[Docmint]\nCharSpaces=0x20\n[FontNameMapping]\nPdfFontName2=" +
                        std::string(40, 'A') + "\n");
    const SettingsSnapshot snapshot;
    // This loop also makes the snapshot take in the files: a file is read when first asked for, so
    // the loop has to come before the writes below. Number 2 is used because that entry is in the
    // file and longer than its limit.
    for (const Setting &s : kEverySetting) {
        if (s.type == SettingType::Text) {
            EXPECT_EQ(s.numbered ? snapshot.readText(s, 2) : snapshot.readText(s),
                      s.numbered ? readText(s, 2) : readText(s))
                << nameOf(s);
        } else {
            EXPECT_EQ(snapshot.readInteger(s), readInteger(s)) << nameOf(s);
            EXPECT_EQ(snapshot.readFlag(s), readFlag(s)) << nameOf(s);
        }
    }
    ASSERT_TRUE(writeInteger(setting::kZoomRatio, 80));
    ASSERT_TRUE(writeInteger(setting::kCharSpaces, 7));
    EXPECT_EQ(snapshot.readInteger(setting::kZoomRatio), 150);
    // 32 is the 0x20 of the file; integers may be written in hexadecimal.
    EXPECT_EQ(snapshot.readInteger(setting::kCharSpaces), 32);
    EXPECT_EQ(SettingsSnapshot().readInteger(setting::kZoomRatio), 80);

    // A file is read at its first use, not before.
    const SettingsSnapshot later;
    // The snapshot exists already but has not looked at config.ini, so it sees this write.
    ASSERT_TRUE(writeInteger(setting::kCharSpaces, 9));
    EXPECT_EQ(later.readInteger(setting::kCharSpaces), 9);
}

// config.ini is read key by key from the user's file first, then the installation's; a snapshot
// holds both readings of its moment, and writes go to the user's file only.
TEST(SettingsTable, TheUsersConfigIsReadFirstKeyByKey) {
    IsolatedSettings settings;
    test::writeFile(dataConfigPath(),
                    "[Docmint]\nCharSpaces=50\nCodePage=CP1252\n"
                    "[FontNameMapping]\nFontCount=2\nDefaultFontName=Data\n");
    // The user's folder is not there yet and has to exist before a file can be put in it.
    std::filesystem::create_directories(userConfigPath().parent_path());
    test::writeFile(userConfigPath(), "[FontNameMapping]\nDefaultFontName=Mine\n");
    const SettingsSnapshot snapshot;
    // The first read takes in the user's and the installation's file together, which is why the
    // write below leaves this snapshot at 50.
    EXPECT_EQ(snapshot.readText(setting::kDefaultFontName), "Mine");
    EXPECT_EQ(readText(setting::kDefaultFontName), "Mine");
    EXPECT_EQ(readInteger(setting::kFontCount), 2);

    ASSERT_TRUE(writeInteger(setting::kCharSpaces, 7));
    EXPECT_EQ(readInteger(setting::kCharSpaces), 7);
    EXPECT_EQ(snapshot.readInteger(setting::kCharSpaces), 50);
    EXPECT_EQ(snapshot.readInteger(setting::kFontCount), 2);
    EXPECT_EQ(SettingsSnapshot().readInteger(setting::kCharSpaces), 7);
    EXPECT_EQ(SettingsSnapshot().readText(setting::kCodePage), "CP1252");
    // The new section goes to the end after a blank line, and what the user had stays as it was.
    // Keys known from the installation's file, such as CodePage, are not copied in.
    EXPECT_EQ(test::readFile(userConfigPath()),
              "[FontNameMapping]\nDefaultFontName=Mine\n\n[Docmint]\nCharSpaces=7\n");
    EXPECT_EQ(readIntFrom(dataConfigPath(), "Docmint", "CharSpaces", 0), 50);
}

struct RangeCase {
    const Setting *setting;
    int value;
    bool accepted;
};

class SettingRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(SettingRangeTest, Accepts) {
    EXPECT_EQ(GetParam().setting->accepts(GetParam().value), GetParam().accepted);
}

// Zoom and CharSpaces are tried on both sides of their limits, which pins these as inclusive: 50
// to 200 and 0 to 200.
INSTANTIATE_TEST_SUITE_P(Ranges, SettingRangeTest,
                         testing::Values(RangeCase{&setting::kZoomRatio, 49, false},
                                         RangeCase{&setting::kZoomRatio, 50, true},
                                         RangeCase{&setting::kZoomRatio, 200, true},
                                         RangeCase{&setting::kZoomRatio, 201, false},
                                         RangeCase{&setting::kCharSpaces, -1, false},
                                         RangeCase{&setting::kCharSpaces, 0, true},
                                         RangeCase{&setting::kCharSpaces, 200, true},
                                         RangeCase{&setting::kCharSpaces, 201, false},
                                         // No range: any value.
                                         RangeCase{&setting::kPageFrom, -3, true},
                                         RangeCase{&setting::kPageTo, 100000, true}));

}  // namespace
}  // namespace docmint
