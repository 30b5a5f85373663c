#include "writer/page_reader.h"

#include "model/jpeg_frame.h"

#include <utility>

namespace docmint {

namespace {

// The text record that a slot of type `qualifier` qualifies: the last item, past the slots of the
// other kinds that qualify the same text slot (its line distance, its lines' extents and widths),
// or null when no text slot stands there.
TextRecord *qualifiedText(std::vector<PageItem> &items, int32_t qualifier) {
    for (auto at = items.rbegin(); at != items.rend(); ++at) {
        const auto *slot = std::get_if<EmptySlot>(&*at);
        if (slot == nullptr) return std::get_if<TextRecord>(&*at);
        if (slot->type == qualifier ||
            (slot->type != kEntryLinePitch && slot->type != kEntryLineExtents &&
             slot->type != kEntryLineWidths))
            return nullptr;
    }
    return nullptr;
}

}  // namespace

std::optional<JpegSize> PageReader::jpegSize(PictureData where) {
    const std::optional<JpegFrame> frame =
        findJpegFrame(where.length, [&](uint64_t offset, uint8_t *out, size_t size) {
            return offset <= where.length && size <= where.length - offset &&
                   reader_.readAt(where.offset + offset, out, size);
        });
    if (!frame) return std::nullopt;
    return JpegSize{frame->width, frame->height};
}

void PageReader::attachRuns(DocumentPage &page, BlockRuns runs,
                            const std::vector<size_t> &textLengths, bool withText) {
    if (runs.text >= textLengths.size()) return;
    // Without the text its length is unknown here; a survey reads only the styles.
    if (withText && !runsFitText(runs, textLengths[runs.text])) return;
    // A family name is ASCII; anything else in it would be no name a document can hold.
    // A URI's bytes beyond printable ASCII are percent-encoded, as URIs write them.
    for (StyleRun &run : runs.runs) {
        std::erase_if(run.family, [](char c) { return c < ' ' || c > '~'; });
        std::string uri;
        for (const char c : run.linkUri) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte > ' ' && byte <= '~' && c != '"') {
                uri += c;
            } else {
                static constexpr char kHex[] = "0123456789ABCDEF";
                uri += '%';
                uri += kHex[byte >> 4];
                uri += kHex[byte & 15];
            }
        }
        run.linkUri = std::move(uri);
    }
    if (page.runs.size() <= runs.text) {
        page.runs.resize(size_t{runs.text} + 1);
        page.headings.resize(size_t{runs.text} + 1);
    }
    page.runs[runs.text] = std::move(runs.runs);
    page.headings[runs.text] = runs.heading;
}

bool PageReader::open(const std::filesystem::path &path) { return reader_.open(path); }

bool PageReader::next(DocumentPage &page, bool withText) {
    page.items.clear();
    page.runs.clear();
    page.headings.clear();
    page.familyWidths.clear();
    if (!reader_.nextPage(page.head)) return false;
    ReadEntry entry;
    std::vector<size_t> textLengths;  // of the page's text records so far
    for (;;) {
        // Most slots of a page of text are empty: they are taken in runs.
        if (const uint32_t empty = reader_.skipEmptySlots(); empty > 0)
            page.items.emplace_back(EmptySlot{ENTRY_EMPTY, empty});
        if (!reader_.nextEntry(entry, withText)) break;
        switch (entry.type) {
            case ENTRY_TEXT:
                textLengths.push_back(entry.text.text.size());
                page.items.emplace_back(std::move(entry.text));
                break;
            case kTextRunsType:
                page.items.emplace_back(EmptySlot{entry.type});
                if (reader_.versioned() && entry.runs)
                    attachRuns(page, std::move(*entry.runs), textLengths, withText);
                break;
            case kFamilyWidthsType:
                page.items.emplace_back(EmptySlot{entry.type});
                if (reader_.versioned() && entry.familyWidths) {
                    page.familyWidths = std::move(*entry.familyWidths);
                    // Named as the runs' families are, which keep their printable ASCII.
                    for (FaceWidths &face : page.familyWidths)
                        std::erase_if(face.family, [](char c) { return c < ' ' || c > '~'; });
                }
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
            case kEntryLinePitch:
                // It qualifies the text slot right before it; the slot itself stays, as an empty
                // one of its type.
                if (!page.items.empty()) {
                    if (auto *text = std::get_if<TextRecord>(&page.items.back()))
                        text->linePitch = entry.linePitch;
                }
                page.items.emplace_back(EmptySlot{entry.type});
                break;
            case kEntryLineExtents:
                // It qualifies the text slot before it, past the other slots that qualify that
                // one; the slot itself stays, as an empty one of its type.
                if (TextRecord *text = qualifiedText(page.items, entry.type))
                    text->lineExtents = std::move(entry.lineExtents);
                page.items.emplace_back(EmptySlot{entry.type});
                break;
            case kEntryLineWidths:
                if (reader_.versioned() && entry.lineWidths) {
                    if (TextRecord *text = qualifiedText(page.items, entry.type))
                        text->lineWidths = std::move(*entry.lineWidths);
                }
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
