// A ZIP package written straight into a file, entry after entry, as DOCX documents are: every
// entry with the same fixed time stamp, so that the same content gives the same bytes. An entry's
// data may be written by the caller (deflated or stored) between begin() and end(); its sizes and
// checksum are written into its local header afterwards, so the file must be seekable. Entries
// and the package stay below 4 GiB (no ZIP64): a larger one fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace docmint {

// Raw deflate (no zlib header) in independent pieces: each piece is compressed on its own and ends
// on a byte boundary without ending the stream, so that pieces made at different times (pages
// written ahead, say) join into one stream, and the same piece always gives the same bytes.
class DeflatePieces {
public:
    DeflatePieces();
    ~DeflatePieces();
    DeflatePieces(const DeflatePieces &) = delete;
    DeflatePieces &operator=(const DeflatePieces &) = delete;

    // `text` deflated as one piece, appended to `out`; with `last`, the piece ends the stream.
    // False when zlib could not be set up or failed: nothing usable was appended, and every
    // later piece fails too (ok() stays false).
    bool piece(std::string_view text, std::string &out, bool last = false);
    bool ok() const { return ready_ && !failed_; }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool failed_ = false;
};

class ZipPackage {
public:
    enum Method : uint16_t { kStored = 0, kDeflated = 8 };

    explicit ZipPackage(std::FILE *out) : out_(out) {}

    // An entry whose data the caller writes to the file next.
    void begin(std::string_view name, Method method);
    // Ends it: `crc` and `size` of the data before compression (the file's position tells the
    // compressed size). False when its header could not be written.
    bool end(uint32_t crc, uint64_t size);

    // A whole entry from memory, deflated.
    bool add(std::string_view name, std::string_view data);

    // The central directory; false when anything could not be written or is too large.
    bool finish();

private:
    struct Entry {
        std::string name;
        Method method;
        uint32_t crc = 0;
        uint64_t compressed = 0, size = 0, offset = 0;
    };
    // The local header of `e` at its offset (sizes as they stand).
    std::string localHeader(const Entry &e) const;

    std::FILE *out_;
    std::vector<Entry> entries_;
    uint64_t dataStart_ = 0;  // of the entry begun
    bool ok_ = true;
};

}  // namespace docmint
