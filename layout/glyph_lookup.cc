/*
 * Tells blank glyphs from drawn ones and finds the finest known span of a text item. The
 * constructor walks items and placements once, in step, noting a pointer per item that placementAt
 * reads and spanOf turns into a span. The pointers lead into storage the lookup does not own,
 * which must outlive it.
 */
#include "layout/glyph_lookup.h"

#include <algorithm>

namespace docmint {

bool isDrawnSpace(const TextItem &glyph) {
    if (glyph.chars == nullptr || glyph.charCount <= 0) return false;
    for (int32_t k = 0; k < glyph.charCount; ++k) {
        // Most glyphs are printable ASCII, which holds no blank but the space.
        const uint8_t low = glyph.chars[2 * k], high = glyph.chars[2 * k + 1];
        if (high == 0 && low > u' ' && low < 0x7F) return false;
        // Units are stored low byte first: bytes 0x00 0x30 give 0x3000, the ideographic space.
        const auto unit = static_cast<char16_t>(low | high << 8);
        const bool blank = unit == u' ' || unit == u'\t' || unit == 0x00A0 || unit == 0x3000 ||
                           (unit >= 0x2000 && unit <= 0x200B);
        if (!blank) return false;
    }
    return true;
}

GlyphLookup::GlyphLookup(const PageObject &page) {
    const int32_t count = page.items != nullptr ? std::max(page.itemCount, 0) : 0;
    std::span<const GlyphPlacement> placements = glyphPlacements(page);
    // The table stays empty here, so placementAt answers null for every index.
    if (placements.empty()) return;
    byItem_.assign(static_cast<size_t>(count), nullptr);
    // The placements follow their items' order; an item whose placement could not be noted is
    // simply missing from them.
    size_t next = 0;
    for (int32_t i = 0; i < count && next < placements.size(); ++i) {
        const PageItem *item = page.items[i];
        if (item->kind != ITEM_TEXT || item->text == nullptr) continue;
        // A mismatch leaves this item null and tries the same placement on the next one.
        if (placements[next].text != item->text) continue;
        byItem_[static_cast<size_t>(i)] = &placements[next++];
    }
}

const GlyphPlacement *GlyphLookup::placementAt(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= byItem_.size()) return nullptr;
    return byItem_[static_cast<size_t>(index)];
}

GlyphSpan GlyphLookup::spanOf(const TextItem &glyph, const GlyphPlacement *placement) {
    if (placement != nullptr) return {placement->x, placement->advance, placement->fontHeight};
    return {static_cast<double>(glyph.x), static_cast<double>(glyph.advance),
            static_cast<double>(glyph.fontHeight)};
}

}  // namespace docmint
