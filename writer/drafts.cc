/*
 * Page drafts share one nameless file, and each page's entry records where its bytes start and how
 * many there are. For each page, add() notes the start, the caller writes through file(), and
 * end() turns the new position into a length. settle() then decides once which entries hold, after
 * which copy() moves a run of them into the document through the descriptor. A failure to place or
 * write a draft sets broken_, which settle() turns into no page holding.
 */
#include "writer/drafts.h"

#include "model/whole_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace docmint {

namespace {

// Bytes of the drafts file's buffer, and of each piece copied from it into the document.
constexpr size_t kDraftBuffer = 1 << 16;
constexpr size_t kDraftCopyPiece = 1 << 18;

}  // namespace

Drafts::Drafts(const std::filesystem::path &folder) : buffer_(kDraftBuffer) {
    const int fd = openNamelessFile(folder);
    if (fd < 0) return;
    file_ = ::fdopen(fd, "w+b");
    if (file_ == nullptr) {
        ::close(fd);
        return;
    }
    // This has to come before any other use of the stream. The stream borrows buffer_, so the
    // destructor closes the file while that member still exists.
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
}

Drafts::~Drafts() {
    if (file_ != nullptr) std::fclose(file_);
}

bool Drafts::add(PageArranger::Assumptions assumed) {
    const off_t at = file_ == nullptr ? -1 : ftello(file_);
    if (at < 0) {
        broken_ = true;
        return false;
    }
    pages_.push_back({static_cast<uint64_t>(at), 0, false, false, std::move(assumed)});
    return true;
}

// Needs a successful add() just before it, since it fills in the last entry and uses the file
// unchecked.
void Drafts::end(bool whole) {
    pages_.back().whole = whole;
    const off_t at = ftello(file_);
    if (at < 0 || std::ferror(file_)) {
        broken_ = true;
        return;
    }
    pages_.back().length = static_cast<uint64_t>(at) - pages_.back().at;
}

void Drafts::settle(const PageArranger &arranger) {
    // The flush matters because copy() reads through the descriptor and would miss bytes still in
    // the stream's buffer.
    if (file_ == nullptr || std::fflush(file_) != 0 || std::ferror(file_)) broken_ = true;
    if (broken_ && file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    for (Page &page : pages_) {
        page.holds = !broken_ && page.whole && arranger.holds(page.assumed);
        page.assumed = {};
    }
}

bool Drafts::allHold(size_t count) const {
    if (pages_.size() != count) return false;
    return std::all_of(pages_.begin(), pages_.end(), [](const Page &p) { return p.holds; });
}

bool Drafts::copy(size_t first, size_t last, std::FILE *out, std::string &error,
                  const std::function<void(size_t)> &copied) {
    if (first >= last) return true;
    // Drafts lie back to back, so pages [first, last) are one byte range: 300000 bytes go as
    // pieces of 262144 and 37856.
    const uint64_t end = pages_[last - 1].at + pages_[last - 1].length;
    uint64_t at = pages_[first].at;
    std::vector<char> piece(static_cast<size_t>(std::min<uint64_t>(kDraftCopyPiece, end - at)));
    for (size_t page = first; at < end;) {
        const auto part = static_cast<size_t>(std::min<uint64_t>(piece.size(), end - at));
        errno = 0;  // a file cut short sets none
        if (!readWholeAt(fileno(file_), at, piece.data(), part)) {
            error = std::string("cannot read back the pages written ahead: ") +
                    (errno != 0 ? std::strerror(errno) : "the file is shorter");
            return false;
        }
        // Each draft is copied once: the room the piece took goes back to the disk before the
        // document takes its own, so that copying needs no more room than writing the document
        // without drafts.
        ::fallocate(fileno(file_), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                    static_cast<off_t>(at), static_cast<off_t>(part));
        errno = 0;
        if (fwrite_unlocked(piece.data(), 1, part, out) != part) {
            writeError_ = errno != 0 ? errno : EIO;
            error = std::string("cannot write the document: ") + std::strerror(writeError_);
            return false;
        }
        at += part;
        // One piece may finish several short pages or none; `copied` gets the index after the last
        // finished page.
        const size_t before = page;
        while (page < last && pages_[page].at + pages_[page].length <= at) ++page;
        if (page != before && copied) copied(page);
    }
    return true;
}

}  // namespace docmint
