// One page of the document as the interchange file describes it: the page head and every slot in
// slot order, each with the whole record it carries. The document writer reads the file into one
// such page at a time and hands it to its backend, so that memory does not grow with the page
// count. A picture's bitmap stays in the file: the page holds the bitmap's header and reads the
// rest on demand, so that a page's pictures never have to be held in memory whole.
#pragma once

#include "model/bitmap.h"

#include "interchange/family_widths.h"
#include "interchange/interchange_reader.h"
#include "interchange/page_layout.h"
#include "interchange/text_runs.h"
#include "interchange/table_record.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace docmint {

// Slots that carry nothing: type 0, or a type that has no record. A page of text has thousands of
// empty slots of type 0 in long runs; a run is one item.
struct EmptySlot {
    int32_t type = ENTRY_EMPTY;
    uint32_t count = 1;  // how many such slots follow each other here
};

// A picture's bitmap (the 40-byte header and the rows) where it lies in the interchange file.
// It can be read while the reader that read its page is open.
class PictureBitmap {
public:
    PictureBitmap() = default;
    // Reads the header at once; the rows are read by read().
    PictureBitmap(InterchangeReader &reader, PictureData where);

    // Bytes of bitmap data, header included.
    uint32_t length() const { return where_.length; }
    // Where the data lies in the interchange file: tells the pictures of a file apart.
    uint64_t offset() const { return where_.offset; }
    // The header, or nothing when the data does not start with one (fewer than 40 bytes, or a
    // size field below 40) or it could not be read.
    const std::optional<DmBitmapInfoHeader> &header() const { return header_; }
    // Reads `size` bytes at `offset` of the data, header included; false when they lie beyond the
    // data's end or cannot be read.
    bool read(uint64_t offset, void *out, size_t size) const;

private:
    InterchangeReader *reader_ = nullptr;
    PictureData where_;
    std::optional<DmBitmapInfoHeader> header_;
};

// The pixel size of a JPEG picture, from its frame header.
struct JpegSize {
    int32_t width = 0;
    int32_t height = 0;
};

// A picture slot: its record (placement and format; `record.data` stays empty) and its data: a
// bitmap, or, for a JPEG picture of a versioned file (format kPictureFormatJpeg), where its JPEG
// bytes lie in the file and their pixel size; `bitmap` is empty then (no header), so that nothing
// that shows bitmaps takes it for one. The JPEG's bytes can be read while the reader that read
// its page is open.
struct Picture {
    PictureRecord record;
    PictureBitmap bitmap;
    std::optional<PictureData> jpeg;
    JpegSize jpegSize;                        // set with `jpeg`
    InterchangeReader *jpegReader = nullptr;  // set with `jpeg`

    // Reads `size` bytes at `offset` of the JPEG's bytes; false when they lie beyond its end or
    // cannot be read, and for a picture without JPEG bytes.
    bool readJpeg(uint64_t offset, void *out, size_t size) const {
        if (!jpeg || jpegReader == nullptr || offset > jpeg->length || size > jpeg->length - offset)
            return false;
        return jpegReader->readAt(jpeg->offset + offset, out, size);
    }
};

// One slot: a text block (its record and its code-page bytes), a picture, a line, a table (whose
// cells' text blocks are the text slots after it), or nothing.
using PageItem = std::variant<EmptySlot, TextRecord, Picture, LineRecord, TableRecord>;

struct DocumentPage {
    PageHead head;                // size, resolution and the link fields
    std::vector<PageItem> items;  // every slot, in the file's order (runs of empty ones as one)
    // The style runs of the text records, by the record's place among the page's text records;
    // empty for a record without runs (it is one run of its record's style).
    std::vector<std::vector<StyleRun>> runs;
    // The heading level of each text record, by the same place (0, or missing: no heading).
    std::vector<uint32_t> headings;
    // The advance widths of the families the runs name, where the converting machine had them.
    std::vector<FaceWidths> familyWidths;
    // What the backend's prepare() made of the page, for its page(); empty until then.
    std::shared_ptr<const void> prepared;
};

}  // namespace docmint
