#include "layout/layout_page.h"

#include "model/bitmap.h"
#include "model/picture_jpeg.h"

#include "config/codepage.h"
#include "layout/layout_constants.h"
#include "layout/scaling.h"
#include "interchange/text_runs.h"
#include "layout/tables.h"
#include "layout/text_blocks.h"

#include <algorithm>
#include <memory>
#include <new>

namespace docmint {

using namespace layout;

namespace {

int32_t itemCountOf(const PageObject &page) {
    return page.items != nullptr ? std::max(page.itemCount, 0) : 0;
}

// The picture's data: its bitmap header in the 40-byte little-endian file layout, then every
// pixel byte it holds; the palette is not carried.
std::vector<uint8_t> pictureData(const PictureItem &picture) {
    const DmBitmapInfoHeader &h = picture.bitmapHeader;
    size_t pixelBytes = picture.pixels != nullptr ? picture.pixelsSize : 0;
    std::vector<uint8_t> data;
    data.reserve(sizeof(DmBitmapInfoHeader) + pixelBytes);
    appendBitmapInfoHeader(data, h);
    data.insert(data.end(), picture.pixels, picture.pixels + pixelBytes);
    return data;
}

// A line is kept when it starts strictly inside the page and its end lies left of the right edge
// and above the bottom edge (the end is not tested against the top and left edges).
bool lineOnPage(const LineItem &line, const PageObject &page) {
    return line.x1 > 0 && line.y1 > 0 && line.x1 < page.width && line.y1 < page.height &&
           line.x2 < page.width && line.y2 < page.height;
}

}  // namespace

int32_t outputPageWidth(const PageObject &pageObject, float layoutScale) {
    return scaleTrunc(pageObject.width, layoutScale);
}

int32_t outputPageHeight(const PageObject &pageObject, float layoutScale, bool useTextBox) {
    int32_t height = scaleTrunc(pageObject.height, layoutScale);
    if (!useTextBox) height = saturatingTrunc(height * kFlowingPageStretch);
    return height;
}

// Pictures pass: every picture item in drawing order, with no test of its place or size.
EntryCursor addPictures(EntryCursor cursor, const PageObject &pageObject, float layoutScale,
                        bool jpegPictures) {
    const int32_t count = itemCountOf(pageObject);
    size_t filled = 0;
    for (int32_t i = 0; i < count && filled < cursor.size(); ++i) {
        const PageItem *item = pageObject.items[i];
        if (item->kind != ITEM_PICTURE || item->picture == nullptr) continue;
        const PictureItem &picture = *item->picture;
        auto record = std::make_unique<PictureRecord>();
        record->x = scaleTrunc(picture.destX, layoutScale);
        record->y = scaleTrunc(picture.destY, layoutScale);
        record->width = scaleTrunc(picture.destWidth, layoutScale);
        record->height = scaleTrunc(picture.destHeight, layoutScale);
        const std::span<const uint8_t> jpeg =
            jpegPictures ? pictureJpeg(pageObject, &picture) : std::span<const uint8_t>();
        if (!jpeg.empty()) {
            record->format = kPictureFormatJpeg;
            record->data.assign(jpeg.begin(), jpeg.end());
        } else {
            record->data = pictureData(picture);
        }
        LayoutEntry &entry = cursor[filled++];
        entry.type = ENTRY_PICTURE;
        entry.picture = std::move(record);
    }
    return cursor.subspan(filled);
}

std::vector<LineItem> linesOnPage(const PageObject &pageObject) {
    std::vector<LineItem> lines;
    const int32_t count = itemCountOf(pageObject);
    for (int32_t i = 0; i < count; ++i) {
        const PageItem *item = pageObject.items[i];
        if (item->kind == ITEM_LINE && item->line != nullptr && lineOnPage(*item->line, pageObject))
            lines.push_back(*item->line);
    }
    return lines;
}

// Lines pass: every line item in drawing order that starts inside the page; its offsets are
// taken in page pixels before scaling, so the end point keeps its exact place.
EntryCursor addLines(EntryCursor cursor, const PageObject &pageObject, float layoutScale) {
    return addLines(cursor, linesOnPage(pageObject), {}, layoutScale);
}

EntryCursor addLines(EntryCursor cursor, const std::vector<LineItem> &lines,
                     const std::vector<bool> &leaveOut, float layoutScale) {
    size_t filled = 0;
    for (size_t i = 0; i < lines.size() && filled < cursor.size(); ++i) {
        if (i < leaveOut.size() && leaveOut[i]) continue;
        const LineItem &line = lines[i];
        auto record = std::make_unique<LineRecord>();
        record->x = scaleTrunc(line.x1, layoutScale);
        record->y = scaleTrunc(line.y1, layoutScale);
        record->dx = scaleTrunc(static_cast<double>(int64_t{line.x2} - line.x1), layoutScale);
        record->dy = scaleTrunc(static_cast<double>(int64_t{line.y2} - line.y1), layoutScale);
        record->penWidth = scaleTrunc(line.penWidth, layoutScale);
        record->color = line.color;
        record->penStyle = line.penStyle;
        LayoutEntry &entry = cursor[filled++];
        entry.type = ENTRY_LINE;
        entry.line = std::move(record);
    }
    return cursor.subspan(filled);
}

// The page: its size in output units, one empty slot per item of any kind, then the pictures,
// the lines and the text blocks from the first slot on; polygons and clips never give entries,
// so the slots they count stay empty at the end.
bool layoutPage(PageLayout &pageLayout, const PageObject *pageObject, float layoutScale,
                const LayoutSettings &settings, CodePageConverter &converter) {
    if (pageObject == nullptr) return true;
    pageLayout.width = outputPageWidth(*pageObject, layoutScale);
    pageLayout.height = outputPageHeight(*pageObject, layoutScale, settings.useTextBox);
    pageLayout.laidOut = true;
    try {
        pageLayout.entries.clear();
        pageLayout.entries.resize(static_cast<size_t>(itemCountOf(*pageObject)));
        EntryCursor cursor(pageLayout.entries);
        if (!settings.deletePictures)
            cursor = addPictures(cursor, *pageObject, layoutScale, settings.jpegPictures);
        std::vector<BlockRuns> runs;
        if (!settings.detectTables) {
            if (!settings.deleteGraphics) cursor = addLines(cursor, *pageObject, layoutScale);
            buildTextBlocks(cursor, *pageObject, layoutScale, settings, converter, nullptr, &runs);
        } else {
            // Strokes joined into lines, the tables found from them and the text, the lines that
            // became borders left out. Every table takes a slot of its own besides its cells'
            // blocks.
            const std::vector<LineItem> lines = joinCollinearLines(linesOnPage(*pageObject));
            PageTables tables = findTables(*pageObject, GlyphLookup(*pageObject), lines);
            const size_t used = static_cast<size_t>(cursor.data() - pageLayout.entries.data());
            pageLayout.entries.resize(pageLayout.entries.size() + tables.tables.size());
            cursor = EntryCursor(pageLayout.entries).subspan(used);
            if (!settings.deleteGraphics)
                cursor = addLines(cursor, lines, tables.consumedLines, layoutScale);
            buildTextBlocks(cursor, *pageObject, layoutScale, settings, converter, &tables, &runs);
        }
        // The runs come after the slots of the items, which stay as the plain form has them.
        for (const BlockRuns &block : runs) {
            LayoutEntry &entry = pageLayout.entries.emplace_back();
            entry.type = kTextRunsType;
            entry.extension = std::make_unique<ExtensionRecord>();
            entry.extension->payload = encodeTextRuns(block);
        }
    } catch (const std::bad_alloc &) {
        pageLayout.entries.clear();
        pageLayout.entries.shrink_to_fit();
        return false;
    }
    return true;
}

}  // namespace docmint
