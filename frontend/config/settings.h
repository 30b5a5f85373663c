// The settings store: the application profile ("docmint.INI") and "config.ini" beside the
// executable. Nothing is cached: every call reads or writes the file, each call complete in itself.
#pragma once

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
void writeProfileInt(std::string_view section, std::string_view key, int value);
std::string readProfileText(std::string_view section, std::string_view key,
                            std::string_view defaultValue);
void writeProfileText(std::string_view section, std::string_view key, std::string_view text);

int readConfigInt(std::string_view section, std::string_view key, int defaultValue);
void writeConfigText(std::string_view section, std::string_view key, std::string_view text);
std::string readConfigText(std::string_view section, std::string_view key,
                           std::string_view defaultValue, size_t maxChars = 31);

}  // namespace docmint
