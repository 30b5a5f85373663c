/*
 * Turns a root and a number into a file in the private cache folder and writes bytes to it. The
 * JpegFile constructor gets its location from jpegExportPath, which keeps only the root's last
 * element. A descriptor of -1 marks a file not opened or already discarded; write and discard
 * check it.
 */
#include "capture/jpeg_export.h"

#include "capture/private_cache.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace docmint {

namespace {

// Export files: readable and writable by their owner only.
constexpr mode_t kPrivateFileMode = 0600;

// The last element of the root: what follows its last '\', '/' or ':'.
std::string_view rootStem(std::string_view root) {
    const size_t cut = root.find_last_of("\\/:");
    // A root ending in a separator, such as "c:\", gives an empty stem, which jpegExportPath
    // replaces.
    return cut == std::string_view::npos ? root : root.substr(cut + 1);
}

}  // namespace

std::string jpegFileName(std::string_view root, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    std::string name(root);
    name += '-';
    name += digits;
    name += ".jpg";
    return name;
}

std::optional<std::filesystem::path> jpegExportDirectory() { return privateCacheDirectory(); }

std::optional<std::filesystem::path> jpegExportPath(std::string_view root, int number) {
    auto dir = jpegExportDirectory();
    if (!dir) return std::nullopt;
    std::string stem(rootStem(root));
    if (stem.empty() || stem == "." || stem == "..") stem = "image";
    return *dir / jpegFileName(stem, number);
}

JpegFile::JpegFile(std::string_view root, int number) {
    auto path = jpegExportPath(root, number);
    if (!path) return;
    fd_ = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                 kPrivateFileMode);
    if (fd_ >= 0) path_ = std::move(*path);
}

void JpegFile::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    // With -1 here the destructor does not close the descriptor a second time.
    fd_ = -1;
    ::unlink(path_.c_str());
    path_.clear();
}

JpegFile::~JpegFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool JpegFile::write(const uint8_t *bytes, size_t count) {
    while (count > 0 && fd_ >= 0) {
        const ssize_t n = ::write(fd_, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take fewer bytes than asked, so the loop goes on with the rest.
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

}  // namespace docmint
