/*
 * Appends glyph placements to a growing array in the page's private part and lends that array out
 * as a view.
 */
#include "model/glyph_placement.h"

#include "model/page_object_body.h"

#include <cstdlib>

namespace docmint {

bool noteGlyphPlacement(PageObject *page, const GlyphPlacement &placement) {
    if (page == nullptr) return false;
    PageObjectBody &body = bodyOf(*page);
    if (body.placementCount == body.placementCapacity) {
        // Grows like the item array: a page of many thousand glyphs must not reallocate per glyph.
        int32_t capacity = body.placementCapacity < 64 ? 64 : body.placementCapacity * 2;
        if (capacity <= body.placementCapacity) return false;
        auto *grown = static_cast<GlyphPlacement *>(
            std::realloc(body.placements, static_cast<size_t>(capacity) * sizeof(GlyphPlacement)));
        // A failed realloc leaves the old array intact, so the placements noted earlier stay
        // valid.
        if (grown == nullptr) return false;
        body.placements = grown;
        body.placementCapacity = capacity;
    }
    body.placements[body.placementCount++] = placement;
    return true;
}

std::span<const GlyphPlacement> glyphPlacements(const PageObject &page) {
    const PageObjectBody &body = bodyOf(page);
    if (body.placements == nullptr) return {};
    // The view borrows the array: a later note that grows it, such as the 65th, may move it and
    // leave this span dangling.
    return {body.placements, static_cast<size_t>(body.placementCount)};
}

}  // namespace docmint
