#include "interchange/interchange_reader.h"

#include "model/bytes.h"

#include "interchange/interchange_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace docmint {

InterchangeReader::~InterchangeReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool InterchangeReader::fail(const std::string &message) {
    if (error_.empty()) error_ = message;
    return false;
}

bool InterchangeReader::open(const std::filesystem::path &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(path.string() + " is not a regular file");
    }
    file_ = ::fdopen(fd, "rb");
    if (file_ == nullptr) {
        ::close(fd);
        return fail("cannot read " + path.string());
    }
    size_ = static_cast<uint64_t>(info.st_size);
    if (size_ == 0) return fail(path.string() + " is empty");
    return true;
}

bool InterchangeReader::read(void *out, size_t size, const char *what) {
    if (remaining() < size) {
        return fail(std::string("truncated ") + what + " at offset " + std::to_string(pos_));
    }
    if (std::fread(out, 1, size, file_) != size) {
        return fail(std::string("cannot read ") + what + " at offset " + std::to_string(pos_));
    }
    pos_ += size;
    return true;
}

bool InterchangeReader::readWords(int32_t *out, size_t count, const char *what) {
    uint8_t bytes[64];
    if (count * 4 > sizeof bytes || !read(bytes, count * 4, what)) return false;
    for (size_t i = 0; i < count; ++i) out[i] = loadLe32Signed(bytes + 4 * i);
    return true;
}

bool InterchangeReader::skip(uint64_t size) {
    if (size == 0) return true;
    if (std::fseek(file_, static_cast<long>(pos_ + size), SEEK_SET) != 0) {
        return fail("cannot seek to offset " + std::to_string(pos_ + size));
    }
    pos_ += size;
    return true;
}

bool InterchangeReader::readAt(uint64_t offset, void *out, size_t size) {
    if (offset > size_ || size > size_ - offset) return false;
    auto *bytes = static_cast<uint8_t *>(out);
    while (size > 0) {
        ssize_t got = ::pread(fileno(file_), bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool InterchangeReader::nextPage(PageHead &head) {
    if (failed() || file_ == nullptr) return false;
    if (entriesLeft_ != 0)
        return fail("page " + std::to_string(pages_) + " was not read to its end");
    if (remaining() == 0) {
        if (moreAnnounced_) {
            return fail(pages_ == 0 ? std::string("no page in the file")
                                    : "truncated after page " + std::to_string(pages_) +
                                          ", which announces another page");
        }
        return false;
    }
    if (!moreAnnounced_) {
        return fail(std::to_string(remaining()) +
                    " unexpected bytes after the last page, at offset " + std::to_string(pos_));
    }
    int32_t w[6];
    if (!readWords(w, 6, "page head")) return false;
    head.width = w[0];
    head.height = w[1];
    head.pageDpi = w[2];
    head.entryCount = static_cast<uint32_t>(w[3]);
    head.laidOut = w[4] != 0;
    head.hasNext = w[5] != 0;
    ++pages_;
    // Every slot takes at least its 8-byte head.
    if (head.entryCount > remaining() / kEntryHeadSize) {
        return fail("page " + std::to_string(pages_) + " claims " +
                    std::to_string(head.entryCount) + " entries, more than the file holds");
    }
    entriesLeft_ = head.entryCount;
    moreAnnounced_ = head.hasNext;
    return true;
}

bool InterchangeReader::nextEntry(ReadEntry &entry, bool withText) {
    if (failed() || entriesLeft_ == 0) return false;
    int32_t w[14];
    if (!readWords(w, 2, "entry")) return false;
    --entriesLeft_;
    entry.type = w[0];
    switch (entry.type) {
        case ENTRY_TEXT: {
            if (!readWords(w, 14, "text record")) return false;
            TextRecord &t = entry.text;
            t.x = w[0];
            t.y = w[1];
            t.color = static_cast<uint32_t>(w[2]);
            t.flags = static_cast<uint32_t>(w[3]);
            t.width = w[4];
            t.height = w[5];
            t.reserved24 = w[6];
            t.lineHeight = w[7];
            t.reserved32 = static_cast<uint32_t>(w[8]);
            t.reserved36 = w[9];
            t.reserved40 = w[10];
            t.reserved44 = w[11];
            uint32_t length = static_cast<uint32_t>(w[12]);
            if (length > remaining()) {
                return fail("text of " + std::to_string(length) + " bytes at offset " +
                            std::to_string(pos_) + " runs past the end of the file");
            }
            t.text.clear();
            if (!withText) return skip(length);
            t.text.resize(length);
            return read(t.text.data(), length, "text");
        }
        case ENTRY_PICTURE: {
            if (!readWords(w, 7, "picture record")) return false;
            PictureRecord &p = entry.picture;
            p.x = w[0];
            p.y = w[1];
            p.format = w[2];
            p.width = w[3];
            p.height = w[4];
            p.data.clear();
            uint32_t length = static_cast<uint32_t>(w[5]);
            if (length > remaining()) {
                return fail("bitmap of " + std::to_string(length) + " bytes at offset " +
                            std::to_string(pos_) + " runs past the end of the file");
            }
            entry.pictureData = PictureData{pos_, length};
            return skip(length);
        }
        case ENTRY_LINE: {
            if (!readWords(w, 7, "line record")) return false;
            entry.line =
                LineRecord{w[0], w[1], w[2], w[3], w[4], static_cast<uint32_t>(w[5]), w[6]};
            return true;
        }
        default:
            return true;  // an empty slot, or a type that carries nothing
    }
}

}  // namespace docmint
