// Reads an interchange file record by record, checking every count and length against the bytes
// that remain, so that a truncated or damaged file ends in an error message rather than in a huge
// allocation or a read past the end. Picture data is not read here: the reader says where it lies
// and readAt() fetches pieces of it, so a page's pictures never have to be held in memory whole.
// Both forms of the file are read (interchange_file.h); the first page read tells which it is.
#pragma once

#include "interchange/page_layout.h"
#include "interchange/family_widths.h"
#include "interchange/text_runs.h"
#include "interchange/table_record.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace docmint {

struct PageHead {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pageDpi = 0;
    uint32_t entryCount = 0;
    bool laidOut = false;  // the `entries` link field
    bool hasNext = false;  // the `next` link field
};

// Where some bytes lie in the file.
struct FileBytes {
    uint64_t offset = 0;
    uint32_t length = 0;
};

// Where a picture's data (a bitmap's 40-byte header and rows, or a JPEG's bytes) lies in the file.
using PictureData = FileBytes;

// One slot as read. Only the fields of its type are set; the others keep what they held.
struct ReadEntry {
    int32_t type = ENTRY_EMPTY;
    TextRecord text;        // type 1; `text.text` holds the bytes when they were asked for
    PictureRecord picture;  // type 2; `picture.data` stays empty, see pictureData
    PictureData pictureData;
    LineRecord line;  // type 4
    // An extension slot of the versioned form (isExtensionType(type)): where its payload lies.
    // A type this reader does not know is passed over; a known one is decoded into its field.
    FileBytes extension;
    // kTableRecordType: the table, or nothing when its payload is damaged (the slot is then
    // passed over like an unknown one, and the text slots after it stay ordinary text).
    std::optional<TableRecord> table;
    // kEntryLinePitch: the line distance of the text slot before it (thousandths of an output
    // unit); 0 when the payload was not one word or held no distance above 0.
    int32_t linePitch = 0;
    // kEntryLineExtents: the extents of the lines of the text slot before it (thousandths of an
    // output unit); empty when the payload was damaged (a line that ends before it starts,
    // advances below 0, a size that is no whole number of lines).
    std::vector<LineExtent> lineExtents;
    // kEntryLineWidths: the widths of the lines of the text slot before it, or nothing when the
    // payload was damaged.
    std::optional<std::vector<LineWidth>> lineWidths;
    // kTextRunsType: the runs, or nothing when the payload was damaged.
    std::optional<BlockRuns> runs;
    // kFamilyWidthsType: the faces' widths, or nothing when the payload was damaged.
    std::optional<std::vector<FaceWidths>> familyWidths;
};

class InterchangeReader {
public:
    InterchangeReader() = default;
    ~InterchangeReader();
    InterchangeReader(const InterchangeReader &) = delete;
    InterchangeReader &operator=(const InterchangeReader &) = delete;

    // False (with error() set) when the file cannot be opened or is empty.
    bool open(const std::filesystem::path &path);

    // Opens a file that is still being written, of which nothing is read until growTo() says how
    // much of it is complete. False (with error() set) when it cannot be opened.
    bool openGrowing(const std::filesystem::path &path);

    // The file is complete up to `size` bytes, which lie on a page boundary: what lies beyond the
    // size given before may now be read. False (with error() set) when the size goes back or the
    // file is shorter.
    bool growTo(uint64_t size);

    // Bytes that may still be read.
    uint64_t unread() const { return remaining(); }

    // Whether the file is of the versioned form, and its version (0 for the plain form); known
    // once the first page head has been read.
    bool versioned() const { return version_ != 0; }
    uint32_t version() const { return version_; }

    // Reads the next page head. False at the end of the file, which is an error (error() set) when
    // the page before announced another one; every entry of the page before must have been read.
    bool nextPage(PageHead &head);

    // Reads the next slot of the current page; false after its last slot or on an error (check
    // error()). With `withText` false the text bytes are passed over instead of read.
    bool nextEntry(ReadEntry &entry, bool withText = true);

    // Passes over the empty slots (type 0) that come next on the current page, as far as the
    // buffer holds them, and returns how many: what nextEntry() would have read one by one.
    uint32_t skipEmptySlots();

    // Reads `size` bytes at `offset` of the file without disturbing the record stream.
    bool readAt(uint64_t offset, void *out, size_t size);

    bool failed() const { return !error_.empty(); }
    const std::string &error() const { return error_; }
    // Number of pages whose head has been read.
    uint32_t pagesRead() const { return pages_; }

private:
    bool fail(const std::string &message);
    // Reads the versioned form's head when the file starts with one; a plain file is left as it
    // is. False (with error() set) for a damaged head or a version newer than kInterchangeVersion.
    bool readFileHead();
    // Reads an extension slot's payload length, then decodes a payload of a known type and passes
    // over any other.
    bool readExtension(ReadEntry &entry);
    // Opens the regular file at `path` for reading; `size` gets its size.
    bool openFile(const std::filesystem::path &path, uint64_t &size);
    bool read(void *out, size_t size, const char *what);
    bool readWords(int32_t *out, size_t count, const char *what);
    bool skip(uint64_t size);
    uint64_t remaining() const { return size_ - pos_; }

    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    // The records are read through this buffer, which holds the file's bytes from bufferAt_ on.
    std::vector<uint8_t> buffer_;
    uint64_t bufferAt_ = 0;
    size_t buffered_ = 0;
    uint32_t pages_ = 0;
    uint32_t entriesLeft_ = 0;
    bool headChecked_ = false;
    uint32_t version_ = 0;
    bool moreAnnounced_ = true;  // a page is expected: the file's start or `next` non-zero
    std::string error_;
};

}  // namespace docmint
