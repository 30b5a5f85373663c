// Columns of flowing text, found from where the lines of a page start and end.
//
// The algorithm: the left edges of the lines are gathered into groups that start within
// kColumnEdgeTolerance of each other; a group of at least kMinColumnLines lines is a candidate
// column edge. Going from left to right, a candidate becomes the edge of a new column when it lies
// at least kMinColumnWidth right of the edge before it and the lines that start between the two,
// beside the candidate's lines (from the top of the first to the bottom of the last), nearly all
// (all but one in kMaxCrossingShare) end before it: a gutter that the lines respect. A paragraph
// across the page above or below a part set in columns (a margin note's column beside it) becomes
// a band of its own. An indented first line or a centred heading gives a group too, but the lines
// beside it run on across it, so it makes no column.
//
// With two or more columns, the lines are taken top to bottom: a line that fits in one column
// joins the current band of columns, a line that crosses a gutter (a heading over the columns, a
// table row, a footer) makes or joins a band of one column. Each band reads column by column, so
// the text comes in reading order and each line keeps its place.
#pragma once

#include "writer/page_model.h"

#include <cstdint>
#include <vector>

namespace docmint {

// Lines whose left edges lie this close belong to one column edge (twips: a quarter of a point
// more than the capture's whole-pixel positions can differ).
inline constexpr int64_t kColumnEdgeTolerance = 100;
// Lines it takes to make a column edge.
inline constexpr size_t kMinColumnLines = 3;
// Narrowest column (twips: an inch), so that indents and list markers make no columns.
inline constexpr int64_t kMinColumnWidth = 1440;
// Share of the lines of a column that may run across the gutter after it (one in five: headings
// and captions over the columns).
inline constexpr int kMaxCrossingShare = 5;
// Space kept free before the next column's edge (twips: a tenth of an inch).
inline constexpr int64_t kMinColumnGap = 144;

// A line of flowing text with its right edge, before it has a band and a column.
struct FlowLine {
    FlowParagraph paragraph;
    int64_t right = 0;
};

// The left edges of the page's columns, left to right; one edge (the leftmost line start) or none
// when the page is not set in columns.
std::vector<int64_t> findColumnEdges(const std::vector<FlowLine> &lines);

// The lines in bands, top to bottom. `pageWidth` bounds the last column.
std::vector<FlowBand> arrangeInColumns(std::vector<FlowLine> lines, int64_t pageWidth);

}  // namespace docmint
