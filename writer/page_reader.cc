#include "writer/page_reader.h"

#include "model/jpeg_frame.h"

#include <utility>

namespace docmint {

std::optional<JpegSize> PageReader::jpegSize(PictureData where) {
    const std::optional<JpegFrame> frame =
        findJpegFrame(where.length, [&](uint64_t offset, uint8_t *out, size_t size) {
            return offset <= where.length && size <= where.length - offset &&
                   reader_.readAt(where.offset + offset, out, size);
        });
    if (!frame) return std::nullopt;
    return JpegSize{frame->width, frame->height};
}

bool PageReader::open(const std::filesystem::path &path) { return reader_.open(path); }

bool PageReader::next(DocumentPage &page, bool withText) {
    page.items.clear();
    if (!reader_.nextPage(page.head)) return false;
    ReadEntry entry;
    for (;;) {
        // Most slots of a page of text are empty: they are taken in runs.
        if (const uint32_t empty = reader_.skipEmptySlots(); empty > 0)
            page.items.emplace_back(EmptySlot{ENTRY_EMPTY, empty});
        if (!reader_.nextEntry(entry, withText)) break;
        switch (entry.type) {
            case ENTRY_TEXT:
                page.items.emplace_back(std::move(entry.text));
                break;
            case ENTRY_PICTURE:
                if (reader_.versioned() && entry.picture.format == kPictureFormatJpeg) {
                    // A JPEG whose size cannot be found could not be shown: it is left out.
                    if (const std::optional<JpegSize> size = jpegSize(entry.pictureData)) {
                        page.items.emplace_back(Picture{std::move(entry.picture), PictureBitmap(),
                                                        entry.pictureData, *size, &reader_});
                    } else {
                        page.items.emplace_back(EmptySlot{ENTRY_EMPTY});
                    }
                    break;
                }
                page.items.emplace_back(Picture{std::move(entry.picture),
                                                PictureBitmap(reader_, entry.pictureData),
                                                std::nullopt, JpegSize{}, nullptr});
                break;
            case ENTRY_LINE:
                page.items.emplace_back(entry.line);
                break;
            case kTableRecordType:
                // A damaged table is passed over: its cells' text stays text of the page.
                if (reader_.versioned() && entry.table)
                    page.items.emplace_back(std::move(*entry.table));
                else
                    page.items.emplace_back(EmptySlot{entry.type});
                break;
            default:
                page.items.emplace_back(EmptySlot{entry.type});
                break;
        }
    }
    return !reader_.failed();
}

}  // namespace docmint
