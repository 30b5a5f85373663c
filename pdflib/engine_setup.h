// The engine's process-wide parameters and where its configuration and resources come from.
//
// Poppler keeps its character tables (CMaps, CID-to-Unicode and Unicode maps, name-to-Unicode
// tables) in the installed poppler-data folder and reads no configuration file of its own. The
// library still reads "config.lst" (one command per line, '#' starts a comment line, arguments
// separated by blanks or quoted) and applies the commands Poppler still offers:
//   fontFile / displayFontT1 / displayFontTT <PDF font name> <file>   a font file for a name
//   textEncoding <name>                                              the text output encoding
//   errQuiet yes|no                                                  the engine's own quiet flag
// Other commands of the format name tables Poppler takes from poppler-data and are ignored.
//
// Every file named here (the configuration itself and the font files it names) is found by
// openResourceFile's order: the name as given, then <data folder>/Resource/<file name>, then
// <data folder>/Resource/CMap/<file name>, then <temporary folder>/<name as given>. In the
// shared temporary folder only a regular file of our own that nobody else may write is taken.
// Without "config.lst" anywhere the engine's default "pdfrc" is looked for in the home folder and
// then in the data folder; without either the engine runs on its built-in defaults. The data
// folder (config/settings.h) is share/docmint of an installation, or the executable's folder in
// the build tree; the functions below take it as `programDir`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docmint {

// The configuration file's name.
constexpr std::string_view kEngineConfigName = "config.lst";
// The engine's default configuration file's name.
constexpr std::string_view kEngineDefaultConfigName = "pdfrc";

// The first readable file for `name` in openResourceFile's order, or nothing.
std::optional<std::filesystem::path> findResourceFile(const std::string &name,
                                                      const std::filesystem::path &programDir);

// The words of one configuration line: blank-separated, a word starting with '"' or '\'' runs to
// the next such quote. Empty for a blank line or one whose first word starts with '#'.
std::vector<std::string> configWords(std::string_view line);

// The settings a configuration file gives, with font files already resolved.
struct EngineConfig {
    std::vector<std::pair<std::string, std::filesystem::path>> fontFiles;  // PDF name, file
    std::optional<std::string> textEncoding;
    std::optional<bool> errQuiet;
};

// Parses a configuration file's text. Font files that cannot be found are left out.
EngineConfig parseEngineConfig(std::string_view text, const std::filesystem::path &programDir);

// Reads "config.lst" (or the default "pdfrc") by the search order above; nothing when none is
// found.
std::optional<EngineConfig> loadEngineConfig(const std::filesystem::path &programDir);

// The engine's global parameters, shared by every open document. beginOpen() is called by every
// open that gets past its argument check: with no document open it builds new parameters from
// the configuration (releasing any left by an earlier failed open); with documents open it keeps
// the ones they use. documentOpened() and documentClosed() count the open documents; the last
// close releases the parameters. They are released exactly once whatever the order of calls.
namespace engine_parameters {
void beginOpen();
void documentOpened();
void documentClosed();
int openDocuments();
bool present();
}  // namespace engine_parameters

}  // namespace docmint
