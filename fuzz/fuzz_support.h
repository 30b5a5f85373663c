// What the fuzz targets share: a private scratch folder that also serves as the settings folders,
// and an input held as a file in memory, for the functions that take a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace docmint::fuzz {

// A private folder made once per process and removed at its end. DOCMINT_PROFILE_DIR,
// DOCMINT_PROGRAM_DIR and XDG_CACHE_HOME point at it, so nothing a target does reaches a user's
// settings or cache.
const std::filesystem::path &scratchDir();

// The input as a file that lives in memory, named by a path any open() accepts. One per process:
// each call replaces the bytes of the last.
class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    // Replaces the file's bytes; false when they could not be written.
    bool set(const uint8_t *data, size_t size);
    const std::string &path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace docmint::fuzz
