// Test helpers: private temporary folders and settings folders that never touch a user's files.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

namespace docmint::test {

// A fresh folder under the system temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Points the user's config folder, the program folder and the cache folder (DOCMINT_PROFILE_DIR,
// DOCMINT_PROGRAM_DIR, XDG_CACHE_HOME) at "profile", "program" and "cache" in a private temporary
// folder for the lifetime of the object, and restores them afterwards. The user's config.ini is
// then profile/docmint/config.ini, the installation's program/config.ini, and the private cache
// folder cache/docmint.
class IsolatedSettings {
public:
    IsolatedSettings();
    ~IsolatedSettings();
    const std::filesystem::path &dir() const { return dir_.path(); }

private:
    TempDir dir_;
    std::string oldProfile_, oldProgram_, oldCache_;
    bool hadProfile_ = false, hadProgram_ = false, hadCache_ = false;
};

// Limits the size of the files this process writes, for the lifetime of the object: a write beyond
// the limit fails with EFBIG (SIGXFSZ is ignored meanwhile), as a write to a full disk fails with
// ENOSPC. For a real full disk see SmallFilesystem (tests/support/small_filesystem.h).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit old_ {};
    void (*oldHandler_)(int) = SIG_DFL;
};

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, const std::string &bytes);

// The source tree and build tree, as ctest passes them.
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

}  // namespace docmint::test
