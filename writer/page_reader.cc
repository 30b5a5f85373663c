#include "writer/page_reader.h"

#include <utility>

namespace docmint {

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
                page.items.emplace_back(
                    Picture{std::move(entry.picture), PictureBitmap(reader_, entry.pictureData)});
                break;
            case ENTRY_LINE:
                page.items.emplace_back(entry.line);
                break;
            default:
                page.items.emplace_back(EmptySlot{entry.type});
                break;
        }
    }
    return !reader_.failed();
}

}  // namespace docmint
