/*
 * Reads and writes settings through their table entries: the entry selects the file, and its
 * section, key and default go on to the settings-file functions. The free readers open the file
 * anew on each call, so they follow changes on disk, while a SettingsSnapshot loads a file at its
 * first use and answers from that text for the rest of its life. Both take their text from the
 * same helper, so the lookup order is the same either way.
 */
#include "config/settings_table.h"

#include "config/settings.h"

#include <optional>

namespace docmint {

namespace {

// The file a setting is written to.
std::filesystem::path fileOf(const Setting &setting) {
    return setting.file == SettingsFile::Profile ? profilePath() : userConfigPath();
}

// The files a setting is read from, the first that holds its key giving it: config.ini is the
// user's, then the installation's.
SettingsFileText readingOf(const Setting &setting) {
    if (setting.file == SettingsFile::Profile) return SettingsFileText(profilePath());
    return SettingsFileText({userConfigPath(), dataConfigPath()});
}

}  // namespace

int readInteger(const Setting &setting) {
    return readingOf(setting).readInt(setting.section, setting.key, setting.defaultNumber);
}

bool readFlag(const Setting &setting) { return readInteger(setting) != 0; }

std::string readText(const Setting &setting) {
    return readingOf(setting).readText(setting.section, setting.key, setting.defaultText,
                                       setting.maxBytes);
}

// Every number shares the entry's one default. If PdfFontName4 is absent the result is "Default",
// the same as if the key held that word, so a caller can't tell the two apart.
std::string readText(const Setting &setting, int number) {
    return readingOf(setting).readText(setting.section, numberedKey(setting, number),
                                       setting.defaultText, setting.maxBytes);
}

struct SettingsSnapshot::Files {
    std::optional<SettingsFileText> profile;
    std::optional<SettingsFileText> config;
};

SettingsSnapshot::SettingsSnapshot() : files_(std::make_unique<Files>()) {}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete Files
// type.
SettingsSnapshot::~SettingsSnapshot() = default;

const SettingsFileText &SettingsSnapshot::file(const Setting &setting) const {
    std::optional<SettingsFileText> &text =
        setting.file == SettingsFile::Profile ? files_->profile : files_->config;
    // The first setting read from a file loads it for all later settings of that file. A const
    // method can fill the slot because the constness of files_ does not extend to what it points
    // to.
    if (!text) text.emplace(readingOf(setting));
    return *text;
}

int SettingsSnapshot::readInteger(const Setting &setting) const {
    return file(setting).readInt(setting.section, setting.key, setting.defaultNumber);
}

bool SettingsSnapshot::readFlag(const Setting &setting) const { return readInteger(setting) != 0; }

std::string SettingsSnapshot::readText(const Setting &setting) const {
    return file(setting).readText(setting.section, setting.key, setting.defaultText,
                                  setting.maxBytes);
}

std::string SettingsSnapshot::readText(const Setting &setting, int number) const {
    return file(setting).readText(setting.section, numberedKey(setting, number),
                                  setting.defaultText, setting.maxBytes);
}

// The numbered flag is not checked, so a plain entry would get a number appended too.
std::string numberedKey(const Setting &setting, int number) {
    return std::string(setting.key) + std::to_string(number);
}

bool writeInteger(const Setting &setting, int value) {
    return writeTextTo(fileOf(setting), setting.section, setting.key, std::to_string(value));
}

bool writeFlag(const Setting &setting, bool on) { return writeInteger(setting, on ? 1 : 0); }

bool writeText(const Setting &setting, std::string_view text) {
    return writeTextTo(fileOf(setting), setting.section, setting.key, text);
}

}  // namespace docmint
