// Tables of a page. Rules drawn as many short strokes are first joined into whole lines. A ruled
// table is a grid of rules (line segments and thin filled rectangles) with text in its cells: its
// columns and rows run between the rules, a cell whose rule is missing on one side is merged with
// its neighbour there, its borders are the rules around it and its shading the filled rectangle
// under it. A table without rules is a run of at least kMinStreamRows text lines whose words leave
// the same gaps (or stand parted by upright rules), at least two columns of them; running text,
// lists, tables of contents, code and footnotes are told apart and left as text. The text pass then
// parts the glyphs of different cells and puts each cell's blocks into the table, which takes its
// place among the page's blocks at its top edge, read row by row.
#pragma once

#include "docmint/pdflib.h"
#include "interchange/table_record.h"
#include "layout/glyph_lookup.h"
#include "layout/text_blocks.h"
#include "layout/text_columns.h"

#include <cstdint>
#include <vector>

namespace docmint {

// Collinear line segments of one pen (width, colour, style) that touch or overlap, joined into one
// segment each; upright and level segments only, others kept as they are. The joined list keeps
// the order in which each line's first segment came.
std::vector<LineItem> joinCollinearLines(const std::vector<LineItem> &lines);

// A table found on the page, in page pixels.
struct PageTable {
    std::vector<double> columnEdges;  // left to right
    std::vector<double> rowEdges;     // top to bottom
    // The cells, row by row; borders in page pixels.
    std::vector<TableCell> cells;
    // For each grid place (row * columns + column), the index of the cell covering it.
    std::vector<int32_t> cellOfPlace;
    // Each cell's text blocks in the order the text pass finished them, and their alignments.
    std::vector<std::vector<TextBlock>> content;
    std::vector<std::vector<TableAlign>> alignment;
    // Where each of those blocks starts on the page.
    std::vector<std::vector<double>> starts;

    double left() const { return columnEdges.front(); }
    double right() const { return columnEdges.back(); }
    double top() const { return rowEdges.front(); }
    double bottom() const { return rowEdges.back(); }
    // The cell under the point, or -1 when it lies outside the table.
    int32_t cellAt(double x, double y) const;
    // Takes a finished block into cell `cell`; `startX` and `endX` are where its glyphs start and
    // end on the page, which tell its alignment in the cell; lines of the cell that start where
    // one before them starts are wrapped text, set flush left.
    void take(int32_t cell, TextBlock block, double startX, double endX, double em);
    // The record the interchange file carries, in output units.
    TableRecord record(float layoutScale) const;
};

struct PageTables {
    std::vector<PageTable> tables;
    // The indexes of the joined lines that became table borders: they give no line entries.
    std::vector<bool> consumedLines;

    // The table and cell a glyph belongs to, as table * kCellsPerTable + cell, or -1.
    int64_t cellOf(const TextItem &glyph, const GlyphSpan &span) const;
    bool empty() const { return tables.empty(); }
};

inline constexpr int64_t kCellsPerTable = int64_t{1} << 32;

// Finds the page's tables from its joined lines (joinCollinearLines) and its other items. Rows of
// text whose gaps line up are no table where a gutter of the page's text `columns` runs between
// them: those are the lines of columns of text side by side.
PageTables findTables(const PageObject &page, const GlyphLookup &lookup,
                      const std::vector<LineItem> &joinedLines,
                      const TextColumns &columns = TextColumns());

}  // namespace docmint
