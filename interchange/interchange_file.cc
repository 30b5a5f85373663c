#include "interchange/interchange_file.h"

#include "model/bytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>
#include <unistd.h>

namespace docmint {

namespace {

// How many alternative names are tried when "<base>.tmp" is taken.
constexpr int kMaxAlternativeNames = 1000;

constexpr uint32_t kLinkPresent = 1;
constexpr uint32_t kLinkAbsent = 0;

uint32_t link(bool present) { return present ? kLinkPresent : kLinkAbsent; }

// The largest page section buffer kept from one page to the next.
constexpr size_t kKeptSectionBytes = 1 << 20;

// Little-endian words into a buffer sized for them beforehand.
class Words {
public:
    explicit Words(uint8_t *at) : at_(at) {}
    void put(uint32_t value) {
        storeLe32(at_, value);
        at_ += 4;
    }
    void put(int32_t value) { put(static_cast<uint32_t>(value)); }
    void bytes(const void *data, size_t size) {
        if (size > 0) std::memcpy(at_, data, size);
        at_ += size;
    }
    uint8_t *at() const { return at_; }

private:
    uint8_t *at_;
};

void putTextRecord(Words &out, const TextRecord *record) {
    static const TextRecord defaults = [] {
        TextRecord r;
        r.lineHeight = 48;
        return r;
    }();
    const TextRecord &r = record ? *record : defaults;
    out.put(r.x);
    out.put(r.y);
    out.put(r.color);
    out.put(r.flags);
    out.put(r.width);
    out.put(r.height);
    out.put(r.reserved24);
    out.put(r.lineHeight);
    out.put(r.reserved32);
    out.put(r.reserved36);
    out.put(r.reserved40);
    out.put(kLinkAbsent);  // reserved44 is a link field that is always empty
    out.put(static_cast<uint32_t>(r.text.size()));
    out.put(link(record != nullptr));
}

void putPictureRecord(Words &out, const PictureRecord *record) {
    PictureRecord defaults;
    defaults.format = kPictureFormatNone;
    const PictureRecord &r = record ? *record : defaults;
    out.put(r.x);
    out.put(r.y);
    out.put(r.format);
    out.put(r.width);
    out.put(r.height);
    out.put(static_cast<uint32_t>(r.data.size()));
    out.put(link(record != nullptr));
}

void putLineRecord(Words &out, const LineRecord *record) {
    LineRecord defaults;
    defaults.penWidth = 1;
    const LineRecord &r = record ? *record : defaults;
    out.put(r.x);
    out.put(r.y);
    out.put(r.dx);
    out.put(r.dy);
    out.put(r.penWidth);
    out.put(r.color);
    out.put(r.penStyle);
}

// Whether a slot is an extension slot of the versioned form (its head, the payload length and
// the payload); otherwise a record of type 1, 2 or 4, or a bare slot of its type.
bool isExtensionSlot(const LayoutEntry &entry, InterchangeForm form) {
    return form == InterchangeForm::Versioned && isExtensionType(entry.type);
}

size_t payloadSize(const LayoutEntry &entry) {
    return entry.extension ? entry.extension->payload.size() : 0;
}

// The bytes of a page section other than the pictures' data.
size_t sectionBytes(const PageLayout &page, InterchangeForm form) {
    size_t bytes = kPageHeadSize + kEntryHeadSize * page.entries.size();
    for (const LayoutEntry &entry : page.entries) {
        if (isExtensionSlot(entry, form)) {
            bytes += kExtensionLengthSize + payloadSize(entry);
            continue;
        }
        switch (entry.type) {
            case ENTRY_TEXT:
                bytes += kTextRecordSize + (entry.text ? entry.text->text.size() : 0);
                break;
            case ENTRY_PICTURE:
                bytes += kPictureRecordSize;
                break;
            case ENTRY_LINE:
                bytes += kLineRecordSize;
                break;
            default:
                break;
        }
    }
    return bytes;
}

bool writeBytes(std::FILE *out, const void *data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, out) == size;
}

// The interchange file holds the whole text of the document: it is private to the user.
constexpr mode_t kInterchangeFileMode = 0600;

// The mark an interchange file carries (an extended attribute) while the converter that made it
// holds its lock: a file of that name with the mark and no lock was left by a converter that was
// killed, and is removed by the next that needs its name. A file system without extended
// attributes keeps no mark, and its leftovers are never taken for stale.
constexpr const char *kInterchangeMark = "user.docmint.interchange";

// Opens `path` for writing only if no file (or link) of that name exists yet, marks it and takes
// its lock (`lock`, a second descriptor kept until the file is removed).
std::FILE *createExclusive(const std::filesystem::path &path, int &error, int &lock) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    kInterchangeFileMode);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0)
        ::fsetxattr(fd, kInterchangeMark, "1", 1, 0);
    std::FILE *file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        if (lock >= 0) ::close(lock);
        lock = -1;
    }
    return file;
}

// Removes `path` when it is an interchange file of this user's whose converter has gone (marked,
// and its lock free); true when it was removed.
bool removeStale(const std::filesystem::path &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    char mark[2] = {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::fgetxattr(fd, kInterchangeMark, mark, sizeof mark) == 1 && mark[0] == '1' &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Held while it is removed, so that no other converter takes it for stale meanwhile; the
        // name must still be this file.
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            removed = ::unlink(path.c_str()) == 0;
        }
    }
    ::close(fd);
    return removed;
}

}  // namespace

std::filesystem::path interchangePathFor(const std::filesystem::path &docPath) {
    std::filesystem::path path = docPath;
    return path.replace_extension(".tmp");
}

bool writeFileHead(std::FILE *out, uint64_t *written) {
    uint8_t head[kFileHeadSize];
    std::memcpy(head, kInterchangeMagic, sizeof kInterchangeMagic);
    storeLe32(head + 8, kInterchangeVersion);
    storeLe32(head + 12, static_cast<uint32_t>(kFileHeadSize));
    if (!writeBytes(out, head, sizeof head)) return false;
    if (written) *written += sizeof head;
    return true;
}

bool writePageSection(std::FILE *out, const PageLayout &page, bool hasNext, InterchangeForm form,
                      uint64_t *written) {
    // The section is built in one buffer and written with one call; a picture's bitmap goes
    // straight from its record to the file. The buffer is kept for the thread's next page (every
    // byte of it is written before it is used), unless it grew beyond what a page usually needs.
    thread_local std::vector<uint8_t> kept;
    std::vector<uint8_t> large;  // released with this call
    const size_t size = sectionBytes(page, form);
    std::vector<uint8_t> &buffer = size > kKeptSectionBytes ? large : kept;
    if (buffer.size() < size) buffer.resize(size);
    Words words(buffer.data());
    const uint8_t *flushed = buffer.data();
    const auto put = [&](const void *data, size_t size) {
        if (!writeBytes(out, data, size)) return false;
        if (written) *written += size;
        return true;
    };
    auto flush = [&] {
        if (!put(flushed, static_cast<size_t>(words.at() - flushed))) return false;
        flushed = words.at();
        return true;
    };
    words.put(page.width);
    words.put(page.height);
    words.put(page.pageDpi);
    words.put(static_cast<uint32_t>(page.entries.size()));
    words.put(link(page.laidOut));
    words.put(link(hasNext));
    for (const LayoutEntry &entry : page.entries) {
        words.put(entry.type);
        if (isExtensionSlot(entry, form)) {
            words.put(kLinkPresent);
            words.put(static_cast<uint32_t>(payloadSize(entry)));
            if (entry.extension)
                words.bytes(entry.extension->payload.data(), entry.extension->payload.size());
            continue;
        }
        switch (entry.type) {
            case ENTRY_TEXT:
                words.put(kLinkPresent);
                putTextRecord(words, entry.text.get());
                if (entry.text) words.bytes(entry.text->text.data(), entry.text->text.size());
                break;
            case ENTRY_PICTURE:
                words.put(kLinkPresent);
                putPictureRecord(words, entry.picture.get());
                if (entry.picture && !entry.picture->data.empty()) {
                    if (!flush() || !put(entry.picture->data.data(), entry.picture->data.size()))
                        return false;
                }
                break;
            case ENTRY_LINE:
                words.put(kLinkPresent);
                putLineRecord(words, entry.line.get());
                break;
            default:
                words.put(kLinkAbsent);
                break;
        }
    }
    return flush();
}

InterchangeFileWriter::InterchangeFileWriter(std::filesystem::path path, std::FILE *file,
                                             InterchangeForm form)
    : path_(std::move(path)), file_(file), form_(form) {}

std::unique_ptr<InterchangeFileWriter> InterchangeFileWriter::create(
    const std::filesystem::path &docPath, InterchangeForm form, int *error) {
    const std::filesystem::path first = interchangePathFor(docPath);
    const std::filesystem::path doc = docPath.lexically_normal();
    for (int n = 0; n <= kMaxAlternativeNames; ++n) {
        std::filesystem::path candidate = first;
        if (n > 0) {
            candidate.replace_filename(first.stem().string() + "-" + std::to_string(n) + ".tmp");
        }
        // A document that itself ends in ".tmp" must not share its name with the file that is
        // deleted after the writer has run.
        if (candidate.lexically_normal() == doc) continue;
        int failure = 0;
        // Made and registered for removal on a signal in one step.
        std::unique_lock hold = holdSignalCleanup();
        int lock = -1;
        std::FILE *file = createExclusive(candidate, failure, lock);
        if (file == nullptr && failure == EEXIST && removeStale(candidate))
            file = createExclusive(candidate, failure, lock);
        if (file != nullptr) {
            std::unique_ptr<InterchangeFileWriter> writer(
                new InterchangeFileWriter(candidate, file, form));
            writer->lock_ = lock;
            writer->removal_ = SignalCleanupEntry::file(candidate.string());
            return writer;
        }
        if (failure != EEXIST) {
            if (error) *error = failure;
            return nullptr;
        }
    }
    if (error) *error = EEXIST;
    return nullptr;
}

InterchangeFileWriter::~InterchangeFileWriter() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (owned_) remove();
    // The lock lasts as long as the writer, which outlives the hand-over that removes a released
    // file.
    if (lock_ >= 0) ::close(lock_);
}

void InterchangeFileWriter::failWith(int error) {
    if (ok_) error_ = error != 0 ? error : EIO;
    ok_ = false;
}

bool InterchangeFileWriter::writeKept(bool hasNext) {
    if (!kept_) return true;
    errno = 0;
    if (ok_ && form_ == InterchangeForm::Versioned && !headWritten_) {
        // The head goes out with the first page, so that a reader told of that page has both.
        if (!writeFileHead(file_, &written_)) failWith(errno);
        headWritten_ = true;
    }
    if (ok_ && !writePageSection(file_, *kept_, hasNext, form_, &written_)) failWith(errno);
    kept_.reset();
    return ok_;
}

bool InterchangeFileWriter::addPage(PageLayout page) {
    if (finished_ || file_ == nullptr) return false;
    const bool wrote = kept_.has_value();
    writeKept(true);
    kept_.emplace(std::move(page));
    if (ok_ && wrote && pageWritten_) {
        // What stdio still holds is flushed only before telling.
        if (written_ >= reported_ + reportEvery_) {
            if (std::fflush(file_) != 0) {
                failWith(errno);
            } else {
                reported_ = written_;
                pageWritten_(reported_);
            }
        }
    }
    return ok_;
}

bool InterchangeFileWriter::finish() {
    if (finished_) return true;
    if (file_ == nullptr) return false;
    bool hadPage = kept_.has_value();
    writeKept(false);
    if (std::fflush(file_) != 0) failWith(errno);
    if (std::fclose(file_) != 0) failWith(errno);
    file_ = nullptr;
    if (!ok_ || !hadPage) {
        remove();
        return false;
    }
    finished_ = true;
    return true;
}

std::filesystem::path InterchangeFileWriter::release() {
    owned_ = false;
    removal_.release();
    return path_;
}

void InterchangeFileWriter::remove() {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    removal_.release();
    path_.clear();
}

std::optional<std::filesystem::path> writeInterchangeFile(std::span<const PageLayout> chain,
                                                          const std::filesystem::path &docPath,
                                                          InterchangeForm form) {
    if (chain.empty()) return std::nullopt;
    std::unique_ptr<InterchangeFileWriter> writer = InterchangeFileWriter::create(docPath, form);
    if (!writer) return std::nullopt;
    errno = 0;
    if (form == InterchangeForm::Versioned && !writeFileHead(writer->file_))
        writer->failWith(errno);
    // The pages stay the caller's: each is written in place, the last one with `next` zero.
    for (size_t i = 0; writer->ok_ && i < chain.size(); ++i) {
        errno = 0;
        if (!writePageSection(writer->file_, chain[i], i + 1 < chain.size(), form))
            writer->failWith(errno);
        if (!writer->ok_) break;
    }
    if (std::fflush(writer->file_) != 0) writer->failWith(errno);
    if (std::fclose(writer->file_) != 0) writer->failWith(errno);
    writer->file_ = nullptr;
    if (!writer->ok_) return std::nullopt;  // the writer removes the incomplete file
    writer->finished_ = true;
    // Its lock ends with this call while the file lives on: unmarked, it is never taken for stale.
    ::removexattr(writer->path_.c_str(), kInterchangeMark);
    return writer->release();
}

}  // namespace docmint
