/*
 * Picks a base folder from the environment or the password database, makes the docmint folder
 * below it and checks that folder before returning its path; a failed step gives nothing.
 */
#include "capture/private_cache.h"

#include <cerrno>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace docmint {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

std::optional<std::filesystem::path> cacheHome() {
    const char *xdg = std::getenv("XDG_CACHE_HOME");
    // A relative value such as "cache" is passed over, so the result never depends on the working
    // directory.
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
        // Follows links, so a parent may be a link to a folder.
        if (::stat(partial.c_str(), &existing) == 0) continue;
        // EEXIST covers another process making the folder since the stat.
        if (::mkdir(partial.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    // lstat sees a link at the last element itself, which is refused.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        return false;
    }
    // 07777 includes the set-id and sticky bits: 01700 is reset too.
    if ((st.st_mode & 07777) != kPrivateFolderMode &&
        ::chmod(dir.c_str(), kPrivateFolderMode) != 0) {
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> privateCacheDirectory() {
    auto home = cacheHome();
    if (!home) return std::nullopt;
    std::filesystem::path dir = *home / "docmint";
    if (!makePrivateFolder(dir)) return std::nullopt;
    return dir;
}

}  // namespace docmint
