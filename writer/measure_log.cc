/*
 * Keeps the fits in a temporary file behind one buffer, which first collects entries to write and,
 * once reading begins, holds entries read back. The first next() on an open log ends the appending
 * for good. A failed write or read closes the file, after which append() does nothing and next()
 * returns nothing, so callers must be able to measure for themselves.
 */
#include "writer/measure_log.h"

#include "model/whole_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace docmint {

namespace {

// Entries written or read at a time.
constexpr size_t kEntriesAtOnce = 1024;

}  // namespace

MeasureLog::MeasureLog() {
    const char *dir = std::getenv("TMPDIR");
    const std::string folder = dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
    // Without a name, the file is freed by the system when its descriptor closes, even after a
    // crash. If the open fails, fd_ is negative and the log stays empty.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

MeasureLog::~MeasureLog() { close(); }

void MeasureLog::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

MeasureLog::Entry MeasureLog::entryFor(const TextRecord &record, std::u16string_view text) {
    Entry e;
    std::memset(static_cast<void *>(&e), 0, sizeof e);  // no stray bytes of padding reach the file
    e.x = record.x;
    e.y = record.y;
    e.width = record.width;
    e.height = record.height;
    e.flags = record.flags;
    e.length = static_cast<uint32_t>(text.size());
    uint64_t hash = 14695981039346656037ULL;  // FNV-1a over the code units
    for (char16_t c : text) hash = (hash ^ c) * 1099511628211ULL;
    e.hash = hash;
    return e;
}

bool MeasureLog::flush() {
    const size_t bytes = buffer_.size() * sizeof(Entry);
    if (!writeWholeAt(fd_, size_, buffer_.data(), bytes)) return false;
    size_ += bytes;
    buffer_.clear();
    return true;
}

void MeasureLog::append(const TextRecord &record, std::u16string_view text,
                        const RecordFits &fits) {
    if (fd_ < 0 || reading_) return;
    Entry e = entryFor(record, text);
    e.fits = fits;
    buffer_.push_back(e);
    if (buffer_.size() >= kEntriesAtOnce && !flush()) close();
}

std::optional<RecordFits> MeasureLog::next(const TextRecord &record, std::u16string_view text) {
    if (fd_ < 0) return std::nullopt;
    if (!reading_) {
        // The last entries may still be only in the buffer. Flushing also empties it, so the
        // refill below runs on this first call.
        if (!flush()) {
            close();
            return std::nullopt;
        }
        reading_ = true;
        taken_ = 0;
    }
    if (taken_ == buffer_.size()) {
        // 2500 entries come back as 1024, 1024 and 452; after them the count is 0 and the log
        // closes.
        const uint64_t left = (size_ - readAt_) / sizeof(Entry);
        buffer_.resize(static_cast<size_t>(std::min<uint64_t>(left, kEntriesAtOnce)));
        taken_ = 0;
        if (buffer_.empty() ||
            !readWholeAt(fd_, readAt_, buffer_.data(), buffer_.size() * sizeof(Entry))) {
            close();
            return std::nullopt;
        }
        readAt_ += buffer_.size() * sizeof(Entry);
    }
    const Entry &kept = buffer_[taken_++];
    const Entry asked = entryFor(record, text);
    // Compared field by field because the fits in `asked` are only zeroes, so whole entries would
    // not match.
    if (kept.x != asked.x || kept.y != asked.y || kept.width != asked.width ||
        kept.height != asked.height || kept.flags != asked.flags || kept.length != asked.length ||
        kept.hash != asked.hash) {
        close();
        return std::nullopt;
    }
    return kept.fits;
}

}  // namespace docmint
