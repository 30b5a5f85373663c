// Test helpers: private temporary folders and settings folders that never touch a user's files.
#pragma once

#include <filesystem>
#include <string>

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

// Points the profile and program folders (DOCMINT_PROFILE_DIR, DOCMINT_PROGRAM_DIR) at a private
// temporary folder for the lifetime of the object, and restores them afterwards.
class IsolatedSettings {
public:
    IsolatedSettings();
    ~IsolatedSettings();
    const std::filesystem::path &dir() const { return dir_.path(); }

private:
    TempDir dir_;
    std::string oldProfile_, oldProgram_;
    bool hadProfile_ = false, hadProgram_ = false;
};

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, const std::string &bytes);

// The source tree and build tree, as ctest passes them.
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

}  // namespace docmint::test
