// Pages written ahead (drafts): each page's bytes as the document takes them, whatever its format,
// one after the other in a file without a name, with what its arrangement took of the survey then.
// Memory holds one entry per page; a draft whose assumptions the whole survey does not give is
// written again instead of copied.
#pragma once

#include "writer/page_arrangement.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace docmint {

class Drafts {
public:
    // The file goes into `folder`; file() is null when it cannot be made.
    explicit Drafts(const std::filesystem::path &folder);
    ~Drafts();
    Drafts(const Drafts &) = delete;
    Drafts &operator=(const Drafts &) = delete;

    // Where the next draft goes; null when there is no file.
    std::FILE *file() const { return file_; }

    // The draft of the next page starts at the file's end now; false when its place cannot be
    // told (no draft is used then).
    bool add(PageArranger::Assumptions assumed);
    // Called once the draft of the page just added is written; not `whole` when a picture could
    // not be made (the page is written again then, and fails as it did).
    void end(bool whole);

    // Once the survey has ended: tells which drafts hold, and makes them readable. Drafts that
    // could not all be written are given up at once, and the room they took on the disk with
    // them, before the document needs it.
    void settle(const PageArranger &arranger);
    bool holds(size_t page) const { return page < pages_.size() && pages_[page].holds; }
    bool allHold(size_t count) const;
    // Why a piece could not be written into the document (an errno value), 0 while all could.
    int writeError() const { return writeError_; }

    // Copies the drafts of pages [first, last) into `out` in pieces, telling `copied` the pages
    // copied whole after each piece that ends one; false with `error` when they could not be
    // read back or written (writeError() then tells why). Each piece gives its room on the disk
    // back before it is written.
    bool copy(size_t first, size_t last, std::FILE *out, std::string &error,
              const std::function<void(size_t)> &copied = {});

private:
    struct Page {
        uint64_t at = 0, length = 0;
        bool whole = false;
        bool holds = false;
        PageArranger::Assumptions assumed;
    };
    std::vector<char> buffer_;
    std::FILE *file_ = nullptr;
    std::vector<Page> pages_;
    bool broken_ = false;  // a draft could not be written: none is used
    int writeError_ = 0;
};

}  // namespace docmint
