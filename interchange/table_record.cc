/*
 * Writes a table as a flat sequence of words and reads it back. The encoder and the decoder walk
 * the same sequence, grid first and then cell by cell, so a change to one needs the same change in
 * the other. The encoder checks nothing, while the decoder returns a table only when the whole
 * payload holds together. Counts are tested before vectors are sized by them, so a damaged count
 * ends in a refusal, not in a huge allocation.
 */
#include "interchange/table_record.h"

#include <algorithm>

namespace docmint {

namespace {

void putWord(std::vector<uint8_t> &out, uint32_t word) {
    // Low byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

class WordReader {
public:
    explicit WordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool next(int32_t &word) {
        // at_ never passes the end, so the subtraction cannot wrap. With fewer than four bytes
        // left nothing is consumed and `word` keeps its value.
        if (bytes_.size() - at_ < 4) return false;
        uint32_t w = 0;
        for (int k = 3; k >= 0; --k) w = (w << 8) | bytes_[at_ + static_cast<size_t>(k)];
        at_ += 4;
        word = static_cast<int32_t>(w);
        return true;
    }
    size_t wordsLeft() const { return (bytes_.size() - at_) / 4; }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

bool readEdges(WordReader &in, int32_t count, std::vector<int32_t> &edges) {
    if (static_cast<size_t>(count) + 1 > in.wordsLeft()) return false;
    edges.resize(static_cast<size_t>(count) + 1);
    for (int32_t &edge : edges)
        if (!in.next(edge)) return false;
    // Equal neighbours fail as well as falling ones: 0, 100, 100 is refused, so no column or row
    // has zero extent.
    return std::adjacent_find(edges.begin(), edges.end(), std::greater_equal<>()) == edges.end();
}

bool readBorder(WordReader &in, CellBorder &border) {
    int32_t color = 0;
    if (!in.next(border.width) || !in.next(color) || border.width < 0) return false;
    border.color = static_cast<uint32_t>(color);
    return true;
}

}  // namespace

size_t TableRecord::paragraphCount() const {
    size_t count = 0;
    for (const TableCell &cell : cells) count += cell.paragraphs.size();
    return count;
}

std::vector<uint8_t> encodeTableRecord(const TableRecord &table) {
    std::vector<uint8_t> out;
    putWord(out, static_cast<uint32_t>(table.columns()));
    putWord(out, static_cast<uint32_t>(table.rows()));
    for (int32_t edge : table.columnEdges) putWord(out, static_cast<uint32_t>(edge));
    for (int32_t edge : table.rowEdges) putWord(out, static_cast<uint32_t>(edge));
    putWord(out, static_cast<uint32_t>(table.cells.size()));
    for (const TableCell &cell : table.cells) {
        for (int32_t word : {cell.row, cell.column, cell.rowSpan, cell.columnSpan})
            putWord(out, static_cast<uint32_t>(word));
        // The flag, not the colour, says whether a cell is shaded, which keeps black shading (0)
        // apart from none. The colour word is written either way, so a cell's fixed part has one
        // length.
        putWord(out, cell.shading ? kCellShaded : 0);
        putWord(out, cell.shading.value_or(0));
        for (const CellBorder *border : {&cell.top, &cell.left, &cell.bottom, &cell.right}) {
            putWord(out, static_cast<uint32_t>(border->width));
            putWord(out, border->color);
        }
        putWord(out, static_cast<uint32_t>(cell.paragraphs.size()));
        for (TableAlign align : cell.paragraphs) putWord(out, static_cast<uint32_t>(align));
    }
    return out;
}

std::optional<TableRecord> decodeTableRecord(std::span<const uint8_t> payload) {
    WordReader in(payload);
    int32_t columns = 0, rows = 0, cellCount = 0;
    if (!in.next(columns) || !in.next(rows)) return std::nullopt;
    if (columns < 1 || rows < 1 || columns > kMaxTableColumns || rows > kMaxTableRows)
        return std::nullopt;
    TableRecord table;
    if (!readEdges(in, columns, table.columnEdges) || !readEdges(in, rows, table.rowEdges))
        return std::nullopt;
    // A cell takes at least kCellWords words.
    constexpr size_t kCellWords = 15;
    // The 15 words are six for place, flags and shading, eight for the borders and one for the
    // paragraph count. The product cannot overflow, since the bounds above hold it to 256 * 4096 =
    // 1048576.
    if (!in.next(cellCount) || cellCount < 1 || cellCount > columns * rows ||
        static_cast<size_t>(cellCount) > in.wordsLeft() / kCellWords)
        return std::nullopt;
    // Every grid place is covered once: a cell that overlaps another, or leaves a gap, is damage.
    std::vector<bool> covered(static_cast<size_t>(columns) * static_cast<size_t>(rows), false);
    table.cells.resize(static_cast<size_t>(cellCount));
    for (TableCell &cell : table.cells) {
        int32_t flags = 0, shading = 0, paragraphs = 0;
        if (!in.next(cell.row) || !in.next(cell.column) || !in.next(cell.rowSpan) ||
            !in.next(cell.columnSpan) || !in.next(flags) || !in.next(shading))
            return std::nullopt;
        // Subtracting from the grid size avoids the overflow that row + rowSpan could have with
        // damaged words. In a grid of 3 columns, a cell at column 2 with span 2 fails because 2 >
        // 3 - 2.
        if (cell.row < 0 || cell.column < 0 || cell.rowSpan < 1 || cell.columnSpan < 1 ||
            cell.rowSpan > rows - cell.row || cell.columnSpan > columns - cell.column)
            return std::nullopt;
        if ((static_cast<uint32_t>(flags) & kCellShaded) != 0)
            cell.shading = static_cast<uint32_t>(shading);
        for (CellBorder *border : {&cell.top, &cell.left, &cell.bottom, &cell.right})
            if (!readBorder(in, *border)) return std::nullopt;
        if (!in.next(paragraphs) || paragraphs < 0 || paragraphs > kMaxCellParagraphs ||
            static_cast<size_t>(paragraphs) > in.wordsLeft())
            return std::nullopt;
        cell.paragraphs.resize(static_cast<size_t>(paragraphs));
        for (TableAlign &align : cell.paragraphs) {
            int32_t word = 0;
            // The range test comes before the cast, so no value outside the enumeration gets into
            // a cell.
            if (!in.next(word) || word < 0 || word > static_cast<int32_t>(TableAlign::Right))
                return std::nullopt;
            align = static_cast<TableAlign>(word);
        }
        for (int32_t r = cell.row; r < cell.row + cell.rowSpan; ++r) {
            for (int32_t c = cell.column; c < cell.column + cell.columnSpan; ++c) {
                // Places are numbered row by row: row 1, column 2 of a 3-column grid is 1 * 3 + 2
                // = 5.
                auto place = covered.begin() + static_cast<ptrdiff_t>(r) * columns + c;
                if (*place) return std::nullopt;
                *place = true;
            }
        }
    }
    // Overlaps were refused in the loop, so a place still false here is a gap. Leftover bytes,
    // even one to three of them, are refused too.
    if (!in.atEnd() || std::find(covered.begin(), covered.end(), false) != covered.end())
        return std::nullopt;
    return table;
}

}  // namespace docmint
