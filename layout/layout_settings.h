// The options that steer the layout of one page, read from the settings store at the start of
// every page so that a change made during a conversion applies from the next page on.
#pragma once

#include "layout/layout_constants.h"

namespace docmint {

// Effective values: the dependent switches are already cleared where their master is off
// (merge rows needs text boxes, deleting line breaks needs merge rows).
struct LayoutSettings {
    bool deleteGraphics = false;  // line items give no entries
    bool deletePictures = false;  // picture items give no entries
    bool useTextBox = false;      // fixed frames: no page stretch, no same-top joining, no leading
                                  // line feeds, and the text-box flag on every text record
    bool autoSpace = true;        // a space between glyphs that stand apart
    int language = 0;             // 0 automatic, 1 English document (non-ASCII becomes a space)
    bool mergeRows = false;       // following lines of one style join a block
    bool deleteLineBreaks = false;  // joined lines are separated by a space, not a line feed
    int charSpaces = layout::kDefaultCharSpaces;  // largest glyph-to-glyph step, page pixels
};

// Reads every layout option from the application profile and "config.ini" (missing keys give the
// defaults above, with merge rows on before the text-box rule clears it).
LayoutSettings readLayoutSettings();

// Applies the dependency rules to raw switch values.
LayoutSettings effectiveSettings(LayoutSettings raw);

}  // namespace docmint
