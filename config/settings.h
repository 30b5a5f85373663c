// The settings store: the application profile ("docmint.INI") and "config.ini" beside the
// executable. Nothing is cached: every call reads or writes the file, each call complete in itself.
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
#include <string>
#include <string_view>

namespace docmint {

// Where the files live. The profile's folder is $DOCMINT_PROFILE_DIR, else $XDG_CONFIG_HOME,
// else ~/.config; the program folder is $DOCMINT_PROGRAM_DIR, else the running executable's.
std::filesystem::path profilePath();
std::filesystem::path programDirectory();
std::filesystem::path configPath();

int readProfileInt(std::string_view section, std::string_view key, int defaultValue);
bool writeProfileInt(std::string_view section, std::string_view key, int value);
// The whole value (no length limit), or the default.
std::string readProfileText(std::string_view section, std::string_view key,
                            std::string_view defaultValue);
// A value keeps only its first line: a line break would start further keys in the file.
bool writeProfileText(std::string_view section, std::string_view key, std::string_view text);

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
// is missing or cannot be read gives every key its default.
class SettingsFileText {
public:
    explicit SettingsFileText(const std::filesystem::path &file);

    int readInt(std::string_view section, std::string_view key, int defaultValue) const;
    std::string readText(std::string_view section, std::string_view key,
                         std::string_view defaultValue,
                         size_t maxChars = static_cast<size_t>(-1)) const;

private:
    std::string bytes_;  // empty for a file that could not be read
};

}  // namespace docmint
