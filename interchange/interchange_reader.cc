/*
 * Walks an interchange file through one buffered cursor, pos_, which runs up to size_, the end of
 * the bytes that may be read. openFile() sets the descriptor for open() and openGrowing(); after
 * the latter, growTo() must raise size_ before the first page is asked for. nextPage() then sets
 * entriesLeft_, which nextEntry() and skipEmptySlots() count down to zero before the next page
 * head can be read. A length from the file is compared with the remaining bytes before memory is
 * taken for it or the cursor passes over it. A message in error_ stops paging, slot reading and
 * growing for good.
 */
#include "interchange/interchange_reader.h"

#include "model/bytes.h"
#include "model/whole_io.h"

#include "interchange/interchange_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace docmint {

namespace {

// Bytes read from the file at a time for the records; a page of text takes a few of these.
constexpr size_t kBufferBytes = 256 * 1024;

}  // namespace

InterchangeReader::~InterchangeReader() {
    if (fd_ >= 0) ::close(fd_);
}

// The first message stays, so a later failure cannot cover the cause. The constant false lets
// callers report and leave in one statement.
bool InterchangeReader::fail(const std::string &message) {
    if (error_.empty()) error_ = message;
    return false;
}

bool InterchangeReader::openFile(const std::filesystem::path &path, uint64_t &size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(path.string() + " is not a regular file");
    }
    // The descriptor becomes the object's only once the checks have passed; from here on the
    // destructor closes it.
    fd_ = fd;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool InterchangeReader::open(const std::filesystem::path &path) {
    if (!openFile(path, size_)) return false;
    if (size_ == 0) return fail(path.string() + " is empty");
    buffer_.resize(static_cast<size_t>(std::min<uint64_t>(size_, kBufferBytes)));
    return true;
}

bool InterchangeReader::openGrowing(const std::filesystem::path &path) {
    uint64_t size = 0;
    if (!openFile(path, size)) return false;
    size_ = 0;  // nothing of it may be read yet
    return true;
}

bool InterchangeReader::growTo(uint64_t size) {
    if (failed() || fd_ < 0) return false;
    // An equal size passes. A smaller one could put size_ below pos_, and remaining() would wrap
    // round to a huge count.
    if (size < size_) {
        return fail("the file was said to be complete up to " + std::to_string(size_) +
                    " bytes, then up to " + std::to_string(size));
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || static_cast<uint64_t>(info.st_size) < size) {
        return fail("the file was said to be complete up to " + std::to_string(size) +
                    " bytes, but holds fewer");
    }
    // Sizes of 10,000 and then 300,000 bytes give a buffer of 10,000 and then 262,144 bytes.
    // buffered_ is left alone, so the added space is not taken for file contents.
    size_ = size;
    // The buffer keeps what it holds (complete bytes read before) and may now hold more.
    if (buffer_.size() < kBufferBytes && buffer_.size() < size_)
        buffer_.resize(static_cast<size_t>(std::min<uint64_t>(size_, kBufferBytes)));
    return true;
}

// Serves the request from the buffer first, then refills the buffer or reads straight into `out`,
// until nothing is left. With 100 KiB still unread in a 256 KiB buffer, a 300 KiB text takes those
// by copy and the other 200 KiB through a refill; a 400 KiB text has its last 300 KiB read
// directly.
bool InterchangeReader::read(void *out, size_t size, const char *what) {
    if (remaining() < size) {
        return fail(std::string("truncated ") + what + " at offset " + std::to_string(pos_));
    }
    auto *bytes = static_cast<uint8_t *>(out);
    while (size > 0) {
        if (pos_ >= bufferAt_ && pos_ < bufferAt_ + buffered_) {
            const size_t at = static_cast<size_t>(pos_ - bufferAt_);
            const size_t take = std::min(size, buffered_ - at);
            std::memcpy(bytes, buffer_.data() + at, take);
            bytes += take;
            size -= take;
            pos_ += take;
            continue;
        }
        bool ok;
        if (size >= buffer_.size()) {  // a long text goes straight to its place
            ok = readWholeAt(fd_, pos_, bytes, size);
            if (ok) {
                pos_ += size;
                size = 0;
            }
        } else {
            // The refill is capped by remaining(), so bytes past size_, which may still be
            // incomplete in a growing file, do not enter the buffer.
            buffered_ = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), remaining()));
            bufferAt_ = pos_;
            ok = readWholeAt(fd_, pos_, buffer_.data(), buffered_);
            // A failed read may have overwritten part of the buffer, so none of it counts as file
            // contents any more.
            if (!ok) buffered_ = 0;
        }
        if (!ok) {
            return fail(std::string("cannot read ") + what + " at offset " + std::to_string(pos_));
        }
    }
    return true;
}

bool InterchangeReader::readWords(int32_t *out, size_t count, const char *what) {
    const size_t size = count * 4;
    const uint8_t *bytes;
    uint8_t copy[64];
    if (pos_ >= bufferAt_ && pos_ - bufferAt_ + size <= buffered_ && size <= remaining()) {
        // The usual case: the words lie in the buffer and are decoded where they are.
        bytes = buffer_.data() + (pos_ - bufferAt_);
        pos_ += size;
    } else {
        if (size > sizeof copy || !read(copy, size, what)) return false;
        bytes = copy;
    }
    for (size_t i = 0; i < count; ++i) out[i] = loadLe32Signed(bytes + 4 * i);
    return true;
}

// Moves the cursor without touching the file or the buffer. When it lands outside the buffered
// range, the next read refills from there, so passing over a large picture does not read its data.
bool InterchangeReader::skip(uint64_t size) {
    pos_ += size;  // the callers have checked that the bytes are there
    return true;
}

bool InterchangeReader::readAt(uint64_t offset, void *out, size_t size) {
    // Subtracting avoids the overflow that offset + size could have. The limit is size_, not the
    // length on disk, and a refusal leaves error_ unset, so the record stream can go on.
    if (offset > size_ || size > size_ - offset) return false;
    return readWholeAt(fd_, offset, static_cast<uint8_t *>(out), size);
}

bool InterchangeReader::readFileHead() {
    // Set before anything is read, so the file head is looked for once, ahead of the first page.
    headChecked_ = true;
    // A file shorter than the magic bytes is a plain one, which its page head finds too short.
    if (remaining() < sizeof kInterchangeMagic) return true;
    uint8_t magic[sizeof kInterchangeMagic];
    if (!read(magic, sizeof magic, "file head")) return false;
    if (std::memcmp(magic, kInterchangeMagic, sizeof magic) != 0) {
        pos_ -= sizeof magic;  // the plain form: the bytes were the first page's head
        return true;
    }
    int32_t w[2];
    if (!readWords(w, 2, "file head")) return false;
    const auto version = static_cast<uint32_t>(w[0]);
    const auto headSize = static_cast<uint32_t>(w[1]);
    // The version is judged before the head's size, so a newer file is reported as newer even if
    // its size field would look damaged.
    if (version > kInterchangeVersion) {
        return fail("the interchange file is of version " + std::to_string(version) +
                    ", newer than this program reads (up to version " +
                    std::to_string(kInterchangeVersion) + ")");
    }
    // Version 0 is refused because version_ uses 0 for the plain form. A size below 16 would make
    // the subtraction below wrap; a size of 24 leaves 8 bytes to pass over.
    if (version == 0 || headSize < kFileHeadSize) {
        return fail("damaged file head: version " + std::to_string(version) + ", " +
                    std::to_string(headSize) + " bytes");
    }
    // A longer head carries fields of a later version, which this one passes over.
    if (headSize - kFileHeadSize > remaining())
        return fail("truncated file head of " + std::to_string(headSize) + " bytes");
    version_ = version;
    return skip(headSize - kFileHeadSize);
}

bool InterchangeReader::nextPage(PageHead &head) {
    if (failed() || fd_ < 0) return false;
    // Unread slots would be taken for the next page head, so the caller must read the page out
    // first.
    if (entriesLeft_ != 0)
        return fail("page " + std::to_string(pages_) + " was not read to its end");
    // A growing file holds nothing until its first page is complete, head included.
    if (!headChecked_ && remaining() > 0 && !readFileHead()) return false;
    // Running out of bytes is a normal end only after a page whose `next` was zero; error_ then
    // stays empty. With a growing file, growTo() must have announced more bytes before this call
    // whenever another page is expected, or the error is set.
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
    // A count written as a negative number turns into one above two billion, which the check below
    // weighs against the file.
    head.entryCount = static_cast<uint32_t>(w[3]);
    head.laidOut = w[4] != 0;
    head.hasNext = w[5] != 0;
    // Counted before the check, so that messages number the pages from 1. With 800 bytes left
    // after the head, at most 100 entries pass.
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

// A result of 0 does not prove that the next slot holds something: it may just not be buffered
// yet. nextEntry() has to take over then, and its read refills the buffer.
uint32_t InterchangeReader::skipEmptySlots() {
    if (failed() || pos_ < bufferAt_ || pos_ - bufferAt_ > buffered_) return 0;
    const uint8_t *at = buffer_.data() + (pos_ - bufferAt_);
    const uint64_t buffered = bufferAt_ + buffered_ - pos_;
    // Only whole slot heads count: 20 buffered bytes give 2 slots, and the last 4 bytes wait for a
    // refill.
    const uint64_t available = std::min(buffered, remaining()) / kEntryHeadSize;
    const uint64_t most = std::min<uint64_t>(entriesLeft_, available);
    uint32_t skipped = 0;
    while (skipped < most && loadLe32Signed(at) == ENTRY_EMPTY) {
        at += kEntryHeadSize;
        ++skipped;
    }
    pos_ += uint64_t{skipped} * kEntryHeadSize;
    entriesLeft_ -= skipped;
    return skipped;
}

bool InterchangeReader::readExtension(ReadEntry &entry) {
    int32_t length;
    if (!readWords(&length, 1, "extension slot")) return false;
    // The slots after it on the page take at least their heads.
    const uint64_t room =
        remaining() - std::min<uint64_t>(remaining(), uint64_t{entriesLeft_} * kEntryHeadSize);
    // With 100 bytes left and 3 slots still to come, the payload may take 76. The std::min above
    // keeps the subtraction from wrapping when the remaining slots need more than is left.
    const auto bytes = static_cast<uint32_t>(length);
    if (bytes > room) {
        return fail("extension slot of type " + std::to_string(entry.type) + " with " +
                    std::to_string(bytes) + " bytes at offset " + std::to_string(pos_) +
                    " runs past the end of its page");
    }
    // The payload's place is noted before the cursor moves on, so readAt() can fetch it later. The
    // table is cleared so that one from an earlier slot is not taken for this slot's.
    entry.extension = FileBytes{pos_, bytes};
    entry.table.reset();
    if (entry.type == kTableRecordType) {
        // The check against `room` bounds this allocation, and those below, by the bytes the file
        // holds.
        std::vector<uint8_t> payload(bytes);
        if (!read(payload.data(), bytes, "table record")) return false;
        // The payload has been consumed in full whether or not it decodes, so the stream stands at
        // the next slot either way.
        entry.table = decodeTableRecord(payload);
        return true;
    }
    if (entry.type == kTextRunsType) {
        // Damaged runs are dropped: the block keeps its record's one style.
        std::vector<uint8_t> payload(bytes);
        if (!read(payload.data(), payload.size(), "text runs")) return false;
        entry.runs = decodeTextRuns(payload);
        return true;
    }
    if (entry.type == kFamilyWidthsType) {
        // Damaged widths are dropped: the writer measures by its faces.
        std::vector<uint8_t> payload(bytes);
        if (!read(payload.data(), payload.size(), "family widths")) return false;
        entry.familyWidths = decodeFamilyWidths(payload);
        return true;
    }
    if (entry.type == kEntryLineWidths) {
        // Damaged widths are dropped: the writer fits the block to its record's width.
        std::vector<uint8_t> payload(bytes);
        if (!read(payload.data(), payload.size(), "line widths")) return false;
        entry.lineWidths = decodeLineWidths(payload);
        return true;
    }
    if (entry.type == kEntryLinePitch) {
        // Reset first, so that a payload of another size, which falls through to the skip at the
        // end, leaves 0 and not an earlier slot's distance.
        entry.linePitch = 0;
        if (bytes == kLinePitchPayloadSize) {
            int32_t pitch;
            if (!readWords(&pitch, 1, "line pitch")) return false;
            entry.linePitch = std::max(pitch, 0);
            return true;
        }
    }
    if (entry.type == kEntryLineExtents) {
        entry.lineExtents.clear();
        if (bytes % kLineExtentSize == 0 && bytes / kLineExtentSize <= kMaxLineExtents) {
            std::vector<int32_t> words(bytes / 4);
            if (!readWords(words.data(), words.size(), "line extents")) return false;
            for (size_t k = 0; k + 2 < words.size(); k += 3) {
                // One bad line drops the whole list, the lines already stored included: a start of
                // 100 with an end of 50 does so.
                if (words[k + 1] < words[k] || words[k + 2] < 0) {
                    entry.lineExtents.clear();
                    break;
                }
                entry.lineExtents.push_back({words[k], words[k + 1], words[k + 2]});
            }
            return true;
        }
    }
    // A type this reader does not know, or a payload of another size (a later kind of record):
    // passed over by its length.
    return skip(bytes);
}

bool InterchangeReader::nextEntry(ReadEntry &entry, bool withText) {
    if (failed() || entriesLeft_ == 0) return false;
    int32_t w[14];
    // The second word, the link field, is consumed but not tested; the type alone decides what
    // follows.
    if (!readWords(w, 2, "entry")) return false;
    // The slot is counted off before its body is read, so readExtension() reserves room for the
    // later slots only.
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
            // Cleared before the choice below, so that with `withText` false the caller does not
            // find an earlier slot's text here.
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
            // The cursor stands just past the record, on the first data byte, so the place must be
            // noted before skip() moves it.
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
            // In the plain form an extension type is a bare head with no length behind it; reading
            // one there would eat into the next slot or page.
            if (version_ != 0 && isExtensionType(entry.type)) return readExtension(entry);
            return true;  // an empty slot, or a type that carries nothing
    }
}

}  // namespace docmint
