// A file that the exports write whole or not at all. The bytes go to a new file beside the target
// (same folder, so the final rename stays on one file system); commit() flushes and closes it,
// checking each step, and renames it over the target. A failed write, flush, close or rename
// removes the new file and leaves the target as it was, so a full disk or a vanished folder never
// leaves a cut-off file under the target's name; so does an object destroyed without commit().
//
// The new file is created exclusively (never through an existing name or link) with mode 0666
// less the process's umask, as fopen would create the target. A target that exists and cannot be
// written is refused, as fopen would refuse it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace docmint {

class OutputFile {
public:
    explicit OutputFile(std::string target);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // False when the new file could not be made (the folder does not exist or cannot be written,
    // or the target exists and cannot be written).
    bool isOpen() const { return file_ != nullptr; }
    // The open stream, for writers that print into it; null when not open. Errors on it are
    // seen by commit().
    std::FILE *stream() const { return file_; }
    // Appends bytes; false once anything failed.
    bool write(const void *bytes, size_t count);
    bool write(const std::string &bytes) { return write(bytes.data(), bytes.size()); }

    // Flushes, closes and renames the file into place; true when the target now holds exactly
    // what was written. Whatever fails, the new file is removed.
    bool commit();

private:
    void discard();

    std::string target_;
    std::string temporary_;
    std::FILE *file_ = nullptr;
    bool failed_ = false;
};

}  // namespace docmint
