// The table record of the versioned interchange file: a table's grid, its cells with their borders
// and shading, and which of the text slots that follow it hold each cell's paragraphs.
//
// The table's text travels as ordinary text records in the slots right after the table slot, cell
// by cell in the order of `cells`, `paragraphs` of them for each cell. A reader that does not know
// the table record passes over it and places those text records where the PDF had them, as it
// would without tables; a reader that knows it puts them into the table's cells. The rules that
// became the table's borders are not written as line records.
//
// The payload is little-endian 32-bit words:
//   columns, rows,
//   columns + 1 column edges (x, left to right), rows + 1 row edges (y, top to bottom),
//   the number of cells, then for each cell:
//     row, column, rowSpan, columnSpan, flags (kCellShaded), shading colour,
//     four borders (top, left, bottom, right), each as width and colour (width 0: no border),
//     paragraphs, and for each paragraph its alignment (TableAlign).
// Coordinates are output units of the page, like every record's; colours 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace docmint {

// The slot type of a table record (interchange/page_layout.h lists the slot types).
inline constexpr int32_t kTableRecordType = 64;

// Bounds a reader holds a table to: larger ones are damaged files, not tables.
inline constexpr int32_t kMaxTableColumns = 256;
inline constexpr int32_t kMaxTableRows = 4096;
inline constexpr int32_t kMaxCellParagraphs = 4096;

// Cell flags.
inline constexpr uint32_t kCellShaded = 1;

enum class TableAlign : int32_t { Left = 0, Centre = 1, Right = 2 };

struct CellBorder {
    int32_t width = 0;  // output units; 0: none
    uint32_t color = 0;
    bool operator==(const CellBorder &) const = default;
};

struct TableCell {
    int32_t row = 0;
    int32_t column = 0;
    int32_t rowSpan = 1;
    int32_t columnSpan = 1;
    std::optional<uint32_t> shading;
    CellBorder top, left, bottom, right;
    std::vector<TableAlign> paragraphs;  // one per text slot of the cell
    bool operator==(const TableCell &) const = default;
};

struct TableRecord {
    std::vector<int32_t> columnEdges;  // columns + 1
    std::vector<int32_t> rowEdges;     // rows + 1
    std::vector<TableCell> cells;      // each grid place covered by exactly one cell

    int32_t columns() const { return static_cast<int32_t>(columnEdges.size()) - 1; }
    int32_t rows() const { return static_cast<int32_t>(rowEdges.size()) - 1; }
    // The text slots that follow the table slot and belong to it.
    size_t paragraphCount() const;
    bool operator==(const TableRecord &) const = default;
};

std::vector<uint8_t> encodeTableRecord(const TableRecord &table);

// The table a payload holds; nothing when the payload is damaged: its counts run past its end or
// past the bounds above, its edges do not ascend, or its cells leave a grid place uncovered,
// cover one twice or reach past the grid.
std::optional<TableRecord> decodeTableRecord(std::span<const uint8_t> payload);

}  // namespace docmint
