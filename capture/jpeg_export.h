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
    // Appends bytes; false once a write has failed.
    bool write(const uint8_t *bytes, size_t count);

private:
    int fd_ = -1;
};

}  // namespace docmint
