// Vector figures: the filled areas, curves and stroked paths of a page gathered into figures, each
// a region of the page that reaches the document as one picture painted from the page's own items,
// lying behind the text at its place.
//
// The page items are first read back into drawings, one per painted shape: a filled polygon with
// the outline the capture draws around a single filled shape, or a run of line segments that join
// end to start in one pen. Filled areas and paths of two segments or more seed figures; seeds that
// touch are one figure. Straight lines and hairline fills that touch a figure join it (the axes
// and ticks of a chart, the arrow shafts between the boxes of a diagram); elsewhere they stay the
// lines they always were. White fills with nothing coloured under them paint on white paper and
// seed nothing.
//
// The result is a plain list, so that a later pass can take figures out before they are painted
// (the layout leaves those that reach into a table to the table); the items of what it takes give
// their lines as before.
#pragma once

#include "docmint/pdflib.h"
#include "model/region.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace docmint {

struct Figure {
    RegionRect box;              // what it covers on the page, within the page
    std::vector<int32_t> items;  // the page items it paints (polygons and lines), in page order
    std::vector<int32_t> taken;  // items it takes without painting them: the outlines of fills
    int32_t firstItem() const { return items.front(); }
};

// The page's figures, ordered by their first item. Items of kinds other than polygon and line are
// never in a figure.
std::vector<Figure> findFigures(const PageObject &page);

// Paints the given polygon and line items of `page` (with the clip in force at each) over white,
// covering `box` at `pixelsPerPagePixel` picture pixels per page pixel. Returns a picture record's
// data: a 40-byte bitmap header and 32-bit rows, bottom row first; empty when it could not be made.
// The conversion hands the capture's painter in, since the layout links no drawing library.
using FigurePainter =
    std::function<std::vector<uint8_t>(const PageObject &page, std::span<const int32_t> items,
                                       const RegionRect &box, double pixelsPerPagePixel)>;

}  // namespace docmint
