// The settings store: the application profile ("docmint.INI") and "config.ini". Nothing is
// cached: every call reads or writes the file, each call complete in itself.
//
// "config.ini" has two places: the user's own (docmint/config.ini in the user's config folder),
// which is read first and is the one written, and the installation's, in the data folder, which
// gives every key the user's file does not hold. An installed program thus never writes into its
// installation, and a user's change of one key leaves the others to the installation.
//
// Section and key names are compared without regard to case. A missing file, section or key
// reads as the default. Integers are read the way the private-profile functions read them
// ("  12abc" is 12, "-5" is -5, "0x10" is 16, "abc" is 0, an empty value is the default) and
// written as decimal text. A write keeps every other line of the file (comments, blank lines,
// other keys and their order) and appends a new key at the end of its section, a new section at
// the end of the file. Writes replace the file in one step, so a concurrent reader sees either
// the old or the new file; they return false when the file could not be written (or was there
// but could not be read, which leaves it untouched).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docmint {

// Where the files live.
// - The user's config folder is $DOCMINT_PROFILE_DIR, else $XDG_CONFIG_HOME, else ~/.config;
//   the profile lies in it, the user's config.ini in its "docmint" folder. Tests and scripts set
//   DOCMINT_PROFILE_DIR to keep away from the user's real settings.
// - The program folder, where the document writer lies, is $DOCMINT_PROGRAM_DIR, else the
//   running executable's.
// - The data folder, with the installation's config.ini, the engine's configuration and the
//   window's files, is $DOCMINT_PROGRAM_DIR, else <prefix>/share/docmint for an executable in
//   <prefix>/bin when that folder exists (an installed copy), else the executable's folder (the
//   build tree).
std::filesystem::path profilePath();
std::filesystem::path programDirectory();
std::filesystem::path dataDirectory();
// The user's config.ini: read first, and the one every write goes to (its folder is made when
// missing).
std::filesystem::path userConfigPath();
// The installation's config.ini in the data folder: read for the keys the user's file lacks,
// never written.
std::filesystem::path dataConfigPath();

int readProfileInt(std::string_view section, std::string_view key, int defaultValue);
bool writeProfileInt(std::string_view section, std::string_view key, int value);
// The whole value (no length limit), or the default.
std::string readProfileText(std::string_view section, std::string_view key,
                            std::string_view defaultValue);
// A value keeps only its first line: a line break would start further keys in the file.
bool writeProfileText(std::string_view section, std::string_view key, std::string_view text);

// On config.ini: a key is read from the user's file when it holds the key (even with an empty
// value, which reads as the default), else from the installation's; writes go to the user's file.
int readConfigInt(std::string_view section, std::string_view key, int defaultValue);
bool writeConfigText(std::string_view section, std::string_view key, std::string_view text);
// The value or the default, cut to at most maxChars bytes (never inside a UTF-8 character).
std::string readConfigText(std::string_view section, std::string_view key,
                           std::string_view defaultValue, size_t maxChars = 31);

// The same on any INI file of this format.
int readIntFrom(const std::filesystem::path &file, std::string_view section, std::string_view key,
                int defaultValue);
std::string readTextFrom(const std::filesystem::path &file, std::string_view section,
                         std::string_view key, std::string_view defaultValue,
                         size_t maxChars = static_cast<size_t>(-1));
bool writeTextTo(const std::filesystem::path &file, std::string_view section, std::string_view key,
                 std::string_view text);

// A settings file read once, for an entry point that reads several keys at one moment: each read
// gives what the functions above would have given at the moment the file was read. A file that
// is missing or cannot be read gives every key its default. Made from several files (config.ini:
// the user's, then the installation's), a key is taken from the first file that holds it.
class SettingsFileText {
public:
    explicit SettingsFileText(const std::filesystem::path &file);
    explicit SettingsFileText(const std::vector<std::filesystem::path> &files);

    int readInt(std::string_view section, std::string_view key, int defaultValue) const;
    std::string readText(std::string_view section, std::string_view key,
                         std::string_view defaultValue,
                         size_t maxChars = static_cast<size_t>(-1)) const;

private:
    std::optional<std::string> lookUp(std::string_view section, std::string_view key) const;

    std::vector<std::string> files_;  // in reading order; empty for a file that could not be read
};

}  // namespace docmint
