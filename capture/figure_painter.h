// Paints part of a captured page's vector drawing (its filled polygons and line segments, each
// inside the clip in force where it was drawn) into a bitmap, for a figure that the document
// shows as a picture. Anti-aliased, over white, at any scale.
#pragma once

#include "docmint/pdflib.h"
#include "model/region.h"

#include <cstdint>
#include <span>
#include <vector>

namespace docmint {

// Paints the items of `page` whose indices are given (ascending; items that are neither polygons
// nor lines are passed over) into a picture of `box` (page pixels), `pixelsPerPagePixel` picture
// pixels for each page pixel. Returns a 40-byte bitmap header followed by 32-bit rows (blue,
// green, red, 0), bottom row first; empty when the box is empty or memory ran short.
std::vector<uint8_t> paintFigure(const PageObject &page, std::span<const int32_t> items,
                                 const RegionRect &box, double pixelsPerPagePixel);

}  // namespace docmint
