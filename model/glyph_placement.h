// Where the capture put each glyph before its position and advance became whole pixels. The text
// items keep whole pixels; at 72 pixels per inch that rounding is as large as the gap that tells
// letters from words in small print, so the layout measures word gaps on these finer values
// instead. A page object made by createPageObject keeps them in its private part, beside the
// public items and in the same order; pages whose capture noted none have an empty list.
#pragma once

#include "docmint/pdflib.h"

#include <limits>
#include <span>

namespace docmint {

struct GlyphPlacement {
    const TextItem *text = nullptr;  // the item placed, owned by the same page object
    double x = 0;                    // start of the baseline, device pixels, unrounded
    double advance = 0;              // horizontal advance, device pixels, untruncated
    double fontHeight = 0;           // em height, device pixels, untruncated
    int32_t font = -1;               // its index among pageFonts (model/page_styles.h), -1: none
    // Its baseline, device pixels, unrounded; NaN where the capture did not tell it.
    double y = std::numeric_limits<double>::quiet_NaN();
};

// Notes the placement of a text item just appended to `page`, which must come from
// createPageObject. False when memory ran short: the item then has no placement, and the layout
// measures it in whole pixels.
bool noteGlyphPlacement(PageObject *page, const GlyphPlacement &placement);

// The placements noted on `page` (made by createPageObject), in the order of their items.
std::span<const GlyphPlacement> glyphPlacements(const PageObject &page);

}  // namespace docmint
