/*
 * Gives the fuzz targets their temporary folder and their input file in memory. The first call of
 * scratchDir makes the folder and points the environment at it, and later calls return the same
 * path. A MemoryFile holds one descriptor until it is destroyed, and its path names that
 * descriptor, so the path stays the same when set replaces the bytes.
 */
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

// fontconfig keeps a few blocks from parsing its configuration for the life of the process, which
// no caller can free.
extern "C" __attribute__((weak)) const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace docmint::fuzz {

namespace {

std::filesystem::path makeScratchDir() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/docmint-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so from here on the string is the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    ::setenv("DOCMINT_PROFILE_DIR", pattern.c_str(), 1);
    ::setenv("DOCMINT_PROGRAM_DIR", pattern.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", pattern.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratchDir(), ignored);
    });
    return pattern;
}

}  // namespace

const std::filesystem::path &scratchDir() {
    static const std::filesystem::path dir = makeScratchDir();
    return dir;
}

MemoryFile::MemoryFile() {
    fd_ = ::memfd_create("docmint-fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { ::close(fd_); }

bool MemoryFile::set(const uint8_t *data, size_t size) {
    // Without this, a shorter input would keep the tail of a longer one before it.
    if (::ftruncate(fd_, 0) != 0) return false;
    size_t done = 0;
    while (done < size) {
        ssize_t put = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace docmint::fuzz
