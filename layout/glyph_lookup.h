// The finest known place of each glyph of a page: the capture's unrounded placement where it kept
// one (model/glyph_placement.h), the text item's whole pixels otherwise.
#pragma once

#include "docmint/pdflib.h"
#include "model/glyph_placement.h"

#include <cstdint>
#include <vector>

namespace docmint {

// A glyph's start, advance and em height in page pixels.
struct GlyphSpan {
    double x = 0;
    double advance = 0;
    double fontHeight = 0;
};

// True when the glyph draws white space only (a space, a no-break space, an ideographic space, one
// of the typographic spaces): it stands for a word gap itself. A glyph without text is none.
bool isDrawnSpace(const TextItem &glyph);

class GlyphLookup {
public:
    // Pairs each text item of the page with its placement; memory for one pointer per item.
    explicit GlyphLookup(const PageObject &page);

    // The placement of the item at `index`, or null when the capture kept none.
    const GlyphPlacement *placementAt(int32_t index) const;

    // The item's span: from its placement when there is one, else from its own fields.
    static GlyphSpan spanOf(const TextItem &glyph, const GlyphPlacement *placement);
    GlyphSpan spanAt(const TextItem &glyph, int32_t index) const {
        return spanOf(glyph, placementAt(index));
    }

private:
    std::vector<const GlyphPlacement *> byItem_;
};

}  // namespace docmint
