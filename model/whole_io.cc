/*
 * Positioned reads and writes that finish the whole size or fail, leaving the descriptor's file
 * offset alone, and temporary files without a name.
 */
#include "model/whole_io.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace docmint {

bool readWholeAt(int fd, uint64_t offset, void *out, size_t size) {
    auto *bytes = static_cast<uint8_t *>(out);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero means end of file; retrying would loop forever. Bytes read before a failure stay in
        // the buffer.
        if (got <= 0) return false;
        bytes += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool writeWholeAt(int fd, uint64_t offset, const void *data, size_t size) {
    const auto *bytes = static_cast<const uint8_t *>(data);
    while (size > 0) {
        const ssize_t done = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        // After 60 of 100 bytes, the next round writes 40 at offset + 60.
        bytes += done;
        offset += static_cast<uint64_t>(done);
        size -= static_cast<size_t>(done);
    }
    return true;
}

int openNamelessFile(const std::filesystem::path &folder) {
    const std::string dir = folder.empty() ? std::string(".") : folder.string();
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = dir + "/.scrivex-ahead.XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        // The open descriptor keeps the unlinked file alive until it is closed.
        if (fd >= 0) ::unlink(name.c_str());
    }
    return fd;
}

}  // namespace docmint
