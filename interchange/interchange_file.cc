#include "interchange/interchange_file.h"

#include "model/bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace docmint {

namespace {

// How many alternative names are tried when "<base>.tmp" is taken.
constexpr int kMaxAlternativeNames = 1000;

constexpr uint32_t kLinkPresent = 1;
constexpr uint32_t kLinkAbsent = 0;

void putI32(std::string &out, int32_t value) { appendLe32(out, static_cast<uint32_t>(value)); }
uint32_t link(bool present) { return present ? kLinkPresent : kLinkAbsent; }

void putTextRecord(std::string &out, const TextRecord *record) {
    static const TextRecord defaults = [] {
        TextRecord r;
        r.lineHeight = 48;
        return r;
    }();
    const TextRecord &r = record ? *record : defaults;
    putI32(out, r.x);
    putI32(out, r.y);
    appendLe32(out, r.color);
    appendLe32(out, r.flags);
    putI32(out, r.width);
    putI32(out, r.height);
    putI32(out, r.reserved24);
    putI32(out, r.lineHeight);
    appendLe32(out, r.reserved32);
    putI32(out, r.reserved36);
    putI32(out, r.reserved40);
    appendLe32(out, kLinkAbsent);  // reserved44 is a link field that is always empty
    appendLe32(out, static_cast<uint32_t>(r.text.size()));
    appendLe32(out, link(record != nullptr));
}

void putPictureRecord(std::string &out, const PictureRecord *record) {
    PictureRecord defaults;
    defaults.format = 1;
    const PictureRecord &r = record ? *record : defaults;
    putI32(out, r.x);
    putI32(out, r.y);
    putI32(out, r.format);
    putI32(out, r.width);
    putI32(out, r.height);
    appendLe32(out, static_cast<uint32_t>(r.data.size()));
    appendLe32(out, link(record != nullptr));
}

void putLineRecord(std::string &out, const LineRecord *record) {
    LineRecord defaults;
    defaults.penWidth = 1;
    const LineRecord &r = record ? *record : defaults;
    putI32(out, r.x);
    putI32(out, r.y);
    putI32(out, r.dx);
    putI32(out, r.dy);
    putI32(out, r.penWidth);
    appendLe32(out, r.color);
    putI32(out, r.penStyle);
}

bool writeBytes(std::FILE *out, const void *data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, out) == size;
}

// Opens `path` for writing only if no file (or link) of that name exists yet.
std::FILE *createExclusive(const std::filesystem::path &path, int &error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    std::FILE *file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        error = errno;
        ::close(fd);
        ::unlink(path.c_str());
    }
    return file;
}

}  // namespace

std::filesystem::path interchangePathFor(const std::filesystem::path &docPath) {
    std::filesystem::path path = docPath;
    return path.replace_extension(".tmp");
}

bool writePageSection(std::FILE *out, const PageLayout &page, bool hasNext) {
    std::string head;
    head.reserve(kPageHeadSize + kEntryHeadSize + kTextRecordSize);
    putI32(head, page.width);
    putI32(head, page.height);
    putI32(head, page.pageDpi);
    appendLe32(head, static_cast<uint32_t>(page.entries.size()));
    appendLe32(head, link(page.laidOut));
    appendLe32(head, link(hasNext));
    for (const LayoutEntry &entry : page.entries) {
        putI32(head, entry.type);
        switch (entry.type) {
            case ENTRY_TEXT:
                appendLe32(head, kLinkPresent);
                putTextRecord(head, entry.text.get());
                if (!writeBytes(out, head.data(), head.size())) return false;
                head.clear();
                if (entry.text &&
                    !writeBytes(out, entry.text->text.data(), entry.text->text.size()))
                    return false;
                break;
            case ENTRY_PICTURE:
                appendLe32(head, kLinkPresent);
                putPictureRecord(head, entry.picture.get());
                if (!writeBytes(out, head.data(), head.size())) return false;
                head.clear();
                if (entry.picture &&
                    !writeBytes(out, entry.picture->data.data(), entry.picture->data.size()))
                    return false;
                break;
            case ENTRY_LINE:
                appendLe32(head, kLinkPresent);
                putLineRecord(head, entry.line.get());
                break;
            default:
                appendLe32(head, kLinkAbsent);
                break;
        }
    }
    return writeBytes(out, head.data(), head.size());
}

InterchangeFileWriter::InterchangeFileWriter(std::filesystem::path path, std::FILE *file)
    : path_(std::move(path)), file_(file) {}

std::unique_ptr<InterchangeFileWriter> InterchangeFileWriter::create(
    const std::filesystem::path &docPath, int *error) {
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
        if (std::FILE *file = createExclusive(candidate, failure)) {
            std::unique_ptr<InterchangeFileWriter> writer(
                new InterchangeFileWriter(candidate, file));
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
}

void InterchangeFileWriter::failWith(int error) {
    if (ok_) error_ = error != 0 ? error : EIO;
    ok_ = false;
}

bool InterchangeFileWriter::writeKept(bool hasNext) {
    if (!kept_) return true;
    errno = 0;
    if (ok_ && !writePageSection(file_, *kept_, hasNext)) failWith(errno);
    kept_.reset();
    return ok_;
}

bool InterchangeFileWriter::addPage(PageLayout page) {
    if (finished_ || file_ == nullptr) return false;
    writeKept(true);
    kept_.emplace(std::move(page));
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
                                                          const std::filesystem::path &docPath) {
    if (chain.empty()) return std::nullopt;
    std::unique_ptr<InterchangeFileWriter> writer = InterchangeFileWriter::create(docPath);
    if (!writer) return std::nullopt;
    // The pages stay the caller's: each is written in place, the last one with `next` zero.
    for (size_t i = 0; i < chain.size(); ++i) {
        errno = 0;
        if (!writePageSection(writer->file_, chain[i], i + 1 < chain.size()))
            writer->failWith(errno);
        if (!writer->ok_) break;
    }
    if (std::fflush(writer->file_) != 0) writer->failWith(errno);
    if (std::fclose(writer->file_) != 0) writer->failWith(errno);
    writer->file_ = nullptr;
    if (!writer->ok_) return std::nullopt;  // the writer removes the incomplete file
    writer->finished_ = true;
    return writer->release();
}

}  // namespace docmint
