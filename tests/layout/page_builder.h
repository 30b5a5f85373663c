// Hand-made page objects for the layout tests: one glyph per text item, lines, pictures,
// polygons and clips, built with the page object helpers and released with the page.
#pragma once

#include "model/page_object.h"
#include "config/output_units.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace docmint::test {

// Assembles a page item by item so that a test can state its input in a few chained calls. Each
// adding method makes an item, fills in its payload from zeroed memory and passes it to add, which
// appends it to the page and returns the builder. The order of calls is therefore the order of the
// items, and tests rely on it when they index them. Glyph carries the properties of one text item,
// with defaults for an upright black one, and word reuses it as a style for a run of glyphs.
struct Glyph {
    std::u16string chars;
    int32_t x = 0;
    int32_t y = 0;
    int32_t advance = 6;
    int32_t fontHeight = 12;
    int32_t orientation = 0;
    uint32_t color = 0;
    int32_t bold = 0;
    int32_t italic = 0;
    const char *face = "Arial";
};

class PageBuilder {
public:
    // The default size is A4 at 72 pixels per inch, matching the resolution set below.
    PageBuilder(int32_t width = 595, int32_t height = 842) : page_(createPageObject()) {
        page_->width = width;
        page_->height = height;
        page_->resolution = 72;
        page_->pageNumber = 1;
        page_->pageCount = 1;
    }

    // Adds a single text item however many characters the glyph holds; word is the way to get one
    // item per character.
    PageBuilder &text(const Glyph &g) {
        PageItem *item = newPageItem(ITEM_TEXT);
        item->text = static_cast<TextItem *>(std::calloc(1, sizeof(TextItem)));
        TextItem &t = *item->text;
        t.x = g.x;
        t.y = g.y;
        t.charCount = static_cast<int32_t>(g.chars.size());
        // The extra byte keeps the size above zero, so a glyph without characters still gets a
        // buffer of its own.
        t.chars = static_cast<uint8_t *>(std::calloc(g.chars.size() * 2 + 1, 1));
        for (size_t k = 0; k < g.chars.size(); ++k) {
            // Characters are stored as UTF-16, low byte first, whatever the machine's byte order:
            // U+20AC becomes AC 20. The count set above is in 16-bit units, not bytes.
            t.chars[2 * k] = static_cast<uint8_t>(g.chars[k]);
            t.chars[2 * k + 1] = static_cast<uint8_t>(g.chars[k] >> 8);
        }
        // The item gets its own copy of the name, so the glyph may go away afterwards. The face
        // must not be null.
        t.faceName = strdup(g.face);
        t.advance = g.advance;
        t.fontHeight = g.fontHeight;
        t.bold = g.bold;
        t.italic = g.italic;
        t.orientation = g.orientation;
        t.color = g.color;
        return add(item);
    }

    // One glyph per character of `word`, each `advance` apart from the one before.
    PageBuilder &word(const std::u16string &word, int32_t x, int32_t y, Glyph style = {}) {
        for (char16_t c : word) {
            style.chars = std::u16string(1, c);
            style.x = x;
            style.y = y;
            text(style);
            x += style.advance;
        }
        return *this;
    }

    PageBuilder &line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth = 1,
                      uint32_t color = 0x0000FF, int32_t penStyle = 0) {
        PageItem *item = newPageItem(ITEM_LINE);
        // The values are assigned by position, so they must stay in the order in which LineItem
        // declares its fields.
        item->line = static_cast<LineItem *>(std::calloc(1, sizeof(LineItem)));
        *item->line = LineItem{x1, y1, x2, y2, penWidth, color, penStyle};
        return add(item);
    }

    // A 32-bit picture of pixelWidth x pixelHeight whose bytes count up from 1.
    PageBuilder &picture(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pixelWidth = 3,
                         int32_t pixelHeight = 2) {
        PageItem *item = newPageItem(ITEM_PICTURE);
        item->picture = static_cast<PictureItem *>(std::calloc(1, sizeof(PictureItem)));
        PictureItem &p = *item->picture;
        p.bitmapHeader.size = 40;
        p.bitmapHeader.width = pixelWidth;
        p.bitmapHeader.height = pixelHeight;
        p.bitmapHeader.planes = 1;
        p.bitmapHeader.bitCount = 32;
        // Pixels of 32 bits hold their colours themselves and do not look them up in the palette.
        p.palette[0] = DmRgbQuad{255, 255, 255, 0};
        p.destX = x;
        p.destY = y;
        p.destWidth = w;
        p.destHeight = h;
        // Rows of 32-bit pixels need no padding, so the default 3 x 2 picture takes exactly 24
        // bytes. The size on the page is set separately and need not match the pixels.
        p.pixelsSize = static_cast<uint32_t>(pixelWidth * pixelHeight * 4);
        p.pixels = static_cast<uint8_t *>(std::malloc(p.pixelsSize));
        // The values wrap after 255, so in a picture of 64 pixels or more they repeat.
        for (uint32_t k = 0; k < p.pixelsSize; ++k) p.pixels[k] = static_cast<uint8_t>(k + 1);
        return add(item);
    }

    // All three points stay at (0, 0), so the polygon has no area: it serves where an item of this
    // kind is needed but its shape does not matter.
    PageBuilder &polygon() {
        PageItem *item = newPageItem(ITEM_POLYGON);
        item->polygon = static_cast<PolygonItem *>(std::calloc(1, sizeof(PolygonItem)));
        item->polygon->points = static_cast<DmPoint *>(std::calloc(3, sizeof(DmPoint)));
        item->polygon->pointCount = 3;
        item->polygon->fillMode = 1;
        item->polygon->reserved2 = 1;
        return add(item);
    }

    // A filled upright rectangle from (x0, y0) to (x1, y1).
    PageBuilder &rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
        PageItem *item = newPageItem(ITEM_POLYGON);
        item->polygon = static_cast<PolygonItem *>(std::calloc(1, sizeof(PolygonItem)));
        item->polygon->points = static_cast<DmPoint *>(std::calloc(4, sizeof(DmPoint)));
        // The corners run around the edge; swapping the last two would make the outline cross
        // itself. The copy below fills exactly the four points allocated above.
        const DmPoint corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        std::memcpy(item->polygon->points, corners, sizeof corners);
        item->polygon->pointCount = 4;
        item->polygon->fillMode = 2;
        item->polygon->color = color;
        item->polygon->reserved2 = 1;
        return add(item);
    }

    PageBuilder &clip() { return add(newPageItem(ITEM_CLIP)); }  // "no clip applies from here"

    const PageObject &page() const { return *page_; }
    // Gives write access for helpers that attach data to the page, such as notePictureJpeg. The
    // builder remains the owner, so the pointer must not be freed or outlive it.
    PageObject *get() const { return page_.get(); }

private:
    PageBuilder &add(PageItem *item) {
        appendPageItem(page_.get(), item);
        return *this;
    }
    ScopedPageObject page_;
};

// The layout scale at a zoom ratio, as the conversion hands it over.
inline float scaleForZoom(int zoom) { return static_cast<float>(zoom * (1.0 / kZoomDivisor)); }

}  // namespace docmint::test
