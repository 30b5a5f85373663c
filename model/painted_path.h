// The exact outlines of curved paths that the capture painted, kept beside the page object's
// public records for the conversion's figures. The public records hold a curve as straight
// segments through its control points; a figure painted from those would bulge where the PDF
// draws arcs, so the capture notes the path itself for the item that starts what it painted.
// Only page objects made by createPageObject have that part; nothing else reads it.
#pragma once

#include "docmint/pdflib.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace docmint {

enum class PathVerb : uint8_t {
    Move,   // one point
    Line,   // one point
    Curve,  // three points: two control points and the end
    Close,  // no point: back to the subpath's start
};

struct PaintedPath {
    std::vector<PathVerb> verbs;
    std::vector<double> coordinates;  // x, y of each point in device pixels, in verb order
    // The page items the painting made from the path, from the one it is noted for on: a
    // polygon and its outline, or the segments of one stroked subpath.
    int32_t itemCount = 0;
};

// Notes that `item`, an item of `page` (made by createPageObject), and the itemCount - 1 items
// after it were painted from `path`. False when memory ran short: the items then stand alone.
bool notePaintedPath(PageObject *page, const PageItem *item,
                     std::shared_ptr<const PaintedPath> path);

// The path noted for `item` of `page`, or null.
const PaintedPath *paintedPath(const PageObject &page, const PageItem *item);

}  // namespace docmint
