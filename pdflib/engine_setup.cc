/*
 * Builds the engine's global parameters from an optional configuration file and keeps one set for
 * the whole process while documents are open. beginOpen has buildParameters load the
 * configuration: the text is cut into lines, the lines into words, and the font files named there
 * are resolved to paths before they reach the engine. Each successful open must report
 * documentOpened and its close documentClosed, because that count alone decides whether the
 * parameters are kept, rebuilt or released.
 */
#include "pdflib/engine_setup.h"

#include "capture/engine_errors.h"
#include "config/settings.h"

#include <GlobalParams.h>
#include <goo/GooString.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace docmint {

namespace {

// Opening alone is not enough, since a directory can open as a stream on Linux; stat follows
// links, so a link to a regular file passes.
bool isReadableFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    struct stat st {};
    return in.good() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The shared temporary folder can hold anybody's files: take only ours, writable by us alone.
bool isOwnPrivateFile(const std::filesystem::path &path) {
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link is refused even when it points to a file
    // of ours. Mode 0644 passes, 0664 fails on the group's write bit.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && isReadableFile(path);
}

std::filesystem::path temporaryFolder() {
    const char *tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, as it would make the search depend on the current folder.
    return std::filesystem::path(tmp && tmp[0] == '/' ? tmp : "/tmp");
}

// The name's file name and extension: what follows its last '/' or '\'.
std::string baseName(const std::string &name) {
    const size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::optional<std::filesystem::path> findConfig(const std::filesystem::path &programDir) {
    if (auto found = findResourceFile(std::string(kEngineConfigName), programDir)) return found;
    if (const char *home = std::getenv("HOME"); home && home[0] == '/') {
        // The whole path goes in as the name, so a missing home file still leads through the
        // Resource folders and the temporary folder before the last return is reached.
        auto inHome = std::filesystem::path(home) / kEngineDefaultConfigName;
        if (auto found = findResourceFile(inHome.string(), programDir)) return found;
    }
    return findResourceFile((programDir / kEngineDefaultConfigName).string(), programDir);
}

std::unique_ptr<GlobalParams> buildParameters() {
    auto params = std::make_unique<GlobalParams>();  // tables from the installed poppler-data
    if (auto config = loadEngineConfig(dataDirectory())) {
        for (const auto &[fontName, file] : config->fontFiles) {
            GooString name(fontName), path(file.string());
            params->addFontFile(&name, &path);
        }
        if (config->textEncoding) params->setTextEncoding(config->textEncoding->c_str());
        if (config->errQuiet) params->setErrQuiet(*config->errQuiet);
    }
    params->setPrintCommands(false);  // the engine would print every operator to stdout
    params->setProfileCommands(false);
    return params;
}

int openDocumentCount = 0;

}  // namespace

std::optional<std::filesystem::path> findResourceFile(const std::string &name,
                                                      const std::filesystem::path &programDir) {
    if (name.empty()) return std::nullopt;
    const std::string file = baseName(name);
    if (isReadableFile(name)) return std::filesystem::path(name);
    // A name ending in a separator has an empty base name, and the candidates would then be the
    // folders themselves.
    if (!file.empty()) {
        for (const auto &candidate :
             {programDir / "Resource" / file, programDir / "Resource" / "CMap" / file}) {
            if (isReadableFile(candidate)) return candidate;
        }
    }
    // Joined as text because the path operator / drops its left side before an absolute name:
    // "/a/b" must give "/tmp//a/b", not "/a/b".
    std::filesystem::path inTemp = temporaryFolder().string() + "/" + name;
    if (isOwnPrivateFile(inTemp)) return inTemp;
    return std::nullopt;
}

std::vector<std::string> configWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) break;
        size_t end;
        if (line[i] == '"' || line[i] == '\'') {
            const char quote = line[i++];
            end = line.find(quote, i);
            if (end == std::string_view::npos) end = line.size();
            words.emplace_back(line.substr(i, end - i));
            // Steps over the closing quote; with no closing quote this is one past the end, which
            // the loop tests allow for.
            i = end + 1;
        } else {
            end = i;
            while (end < line.size() && !isBlank(line[end])) ++end;
            words.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    // Tested after the quotes are gone, so a quoted first word starting with '#' empties the line
    // too.
    if (!words.empty() && !words.front().empty() && words.front()[0] == '#') words.clear();
    return words;
}

EngineConfig parseEngineConfig(std::string_view text, const std::filesystem::path &programDir) {
    EngineConfig config;
    size_t start = 0;
    // With <=, start may equal the size, where substr still gives an empty line; the next step,
    // size + 1, ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const auto words = configWords(text.substr(start, end - start));
        start = end + 1;
        if (words.empty()) continue;
        const std::string &command = words[0];
        if ((command == "fontFile" || command == "displayFontT1" || command == "displayFontTT") &&
            words.size() == 3) {
            if (auto file = findResourceFile(words[2], programDir)) {
                config.fontFiles.emplace_back(words[1], *file);
            }
        } else if (command == "textEncoding" && words.size() == 2) {
            config.textEncoding = words[1];
        } else if (command == "errQuiet" && words.size() == 2) {
            // Any other word leaves the value from an earlier line, or unset, so the engine's
            // default stays.
            if (words[1] == "yes") config.errQuiet = true;
            if (words[1] == "no") config.errQuiet = false;
        }
    }
    return config;
}

std::optional<EngineConfig> loadEngineConfig(const std::filesystem::path &programDir) {
    auto path = findConfig(programDir);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return parseEngineConfig(text.str(), programDir);
}

namespace engine_parameters {

void beginOpen() {
    installEngineErrorSink();
    // After a failed open the count is still 0, so the next open reads the configuration afresh.
    if (openDocumentCount > 0 && globalParams) return;  // open documents keep theirs
    globalParams.reset();
    globalParams = buildParameters();
}

void documentOpened() { ++openDocumentCount; }

void documentClosed() {
    // The first test keeps an unmatched close from taking the count below zero. closeDocument
    // destroys the device and engine document before calling this.
    if (openDocumentCount > 0 && --openDocumentCount == 0) globalParams.reset();
}

int openDocuments() { return openDocumentCount; }

bool present() { return static_cast<bool>(globalParams); }

}  // namespace engine_parameters

}  // namespace docmint
