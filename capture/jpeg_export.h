// Export of JPEG-coded image masks as ".jpg" files.
//
// The capture device names its files "%s-%03d.jpg" from a root and a running number, and its root
// is "c:\tmp". Here the root's folder part stands for the user's private cache folder
// ($XDG_CACHE_HOME/docmint, by default ~/.cache/docmint, created with mode 0700) and its last
// element ("tmp") becomes the start of the file name, so the first file is
// ~/.cache/docmint/tmp-000.jpg. Files are created with mode 0600 and never through a symbolic
// link, so nobody else can read them or redirect the write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace docmint {

// What one document may export: each draw of a JPEG-coded mask writes a file, and its bytes (below
// the JPEG decoder, after any outer filter) may expand to the stream allowance, so a few kilobytes
// of PDF could fill the disk. Past either bound a mask is skipped as one whose file cannot be
// opened; a file that would cross the byte bound is removed unfinished.
// Files per document: a page seldom holds more than a few JPEG masks.
inline constexpr int32_t kMaxJpegExportFiles = 100;
// Bytes of all the files of one document: 16 MiB, so that the cache folder stays small.
inline constexpr int64_t kMaxJpegExportBytes = int64_t{16} << 20;

// The name of export file `number` under `root`, as the engine's diagnostics show it:
// "<root>-<number, at least three digits>.jpg".
std::string jpegFileName(std::string_view root, int number);

// The private folder that stands for the root's folder: created when missing, refused (nothing)
// when it is a symbolic link, not a folder, or owned by someone else; its mode is narrowed to
// 0700.
std::optional<std::filesystem::path> jpegExportDirectory();

// The local file that stands for jpegFileName(root, number).
std::optional<std::filesystem::path> jpegExportPath(std::string_view root, int number);

// One export file open for writing.
class JpegFile {
public:
    // Creates or truncates the file for `number`; check isOpen().
    JpegFile(std::string_view root, int number);
    ~JpegFile();
    JpegFile(const JpegFile &) = delete;
    JpegFile &operator=(const JpegFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The file's local path; empty when it could not be opened.
    const std::filesystem::path &path() const { return path_; }
    // Appends bytes; false once a write has failed.
    bool write(const uint8_t *bytes, size_t count);
    // Closes and removes the file (unfinished).
    void discard();

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace docmint
