// The work one page may ask of the capture. What a page's few bytes ask for can be without bound:
// forms that each draw the next one twice ask for 2^depth draws, a tiling pattern of tiny cells for
// billions of cells, a content stream behind a Flate filter for millions of operators. The
// rendering device spends from the page's budget on every callback that draws, clips, saves a
// state, enters a form or draws a pattern cell; once the budget is spent the rest of the page is
// skipped: nothing more is recorded, no form or cell is entered, and the engine's interpretation
// is ended at its next check. The same happens when the caller asks the page to stop (the
// window's Stop). No real page comes near the bounds: a page of 100,000 line strokes is some
// 200,000 units, one of 10,000 text runs of 40 glyphs some 400,000.
#pragma once

#include <cstdint>

namespace docmint {

// Device callbacks one page may make: paths stroked or filled, glyphs, pictures, clip and state
// changes, forms entered, pattern cells drawn. At a few microseconds each with the layout that
// follows, some five seconds of work.
inline constexpr int64_t kMaxPageOperations = 2'000'000;

// What entering a form or drawing a tiling cell counts against kMaxPageOperations: the engine reads
// its dictionary and resources and saves and restores a state, the work of some eight drawing
// calls.
inline constexpr int64_t kFormEntryOperations = 8;

// Items one page object may record (text runs, lines, polygons, pictures, clips), at some 200
// bytes each with what they own: 100 MB.
inline constexpr int64_t kMaxPageItems = 500'000;

// Forms and pattern cells drawn within each other; a form deeper than this is skipped (and the
// page counted as cut short). Readers hold graphics states 28 deep; forms nest far less.
inline constexpr int32_t kMaxNestedForms = 28;

// Tiling pattern cells one pattern fill, and one page, may draw one by one (each runs the cell's
// content and records what it draws). A fill of more cells than these allow is drawn as a flat
// fill instead: a real hatching of 2-point cells over a whole page is 120,000 cells, and filled
// areas do not reach the document.
inline constexpr int64_t kMaxTilingCellsPerFill = 20'000;
inline constexpr int64_t kMaxTilingCells = 100'000;

// A tiling pattern whose cell is narrower or lower than this in device pixels is drawn as a flat
// fill of the area it covers: its cells cannot be told apart at this resolution.
inline constexpr double kMinTilingCellPixels = 0.25;

}  // namespace docmint
