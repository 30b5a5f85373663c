#include "capture/jpeg_export.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace docmint {

namespace {

// Private folders and files: readable and writable by their owner only.
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

std::optional<std::filesystem::path> cacheHome() {
    const char *xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg);
    const char *home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd *entry = getpwuid(geteuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return std::nullopt;
    return std::filesystem::path(home) / ".cache";
}

// Makes `dir` (and missing parents, mode 0700) and checks that it is a real folder of ours.
bool makePrivateFolder(const std::filesystem::path &dir) {
    std::filesystem::path partial;
    for (const auto &element : dir) {
        partial /= element;
        struct stat existing {};
        if (::stat(partial.c_str(), &existing) == 0) continue;
        if (::mkdir(partial.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        return false;
    }
    if ((st.st_mode & 07777) != kPrivateFolderMode &&
        ::chmod(dir.c_str(), kPrivateFolderMode) != 0) {
        return false;
    }
    return true;
}

// The last element of the root: what follows its last '\', '/' or ':'.
std::string_view rootStem(std::string_view root) {
    const size_t cut = root.find_last_of("\\/:");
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

std::optional<std::filesystem::path> jpegExportDirectory() {
    auto home = cacheHome();
    if (!home) return std::nullopt;
    std::filesystem::path dir = *home / "docmint";
    if (!makePrivateFolder(dir)) return std::nullopt;
    return dir;
}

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
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

}  // namespace docmint
