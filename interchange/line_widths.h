// The widths of a text block's lines on the PDF's page: the record of slot type kEntryLineWidths,
// which qualifies the text slot before it (or the kEntryLinePitch slot that qualifies that one).
// The record's own width is the sum of its glyphs' advances, which leaves out the gaps a justified
// line spreads its words by when the PDF moves its words instead of drawing spaces (TeX) or sets
// its spaces wider than their advance (word spacing): the writer fits each line of a text box to
// its own width from these, its letters to their glyphs' advances and its spaces to the gaps.
//
// Payload, little-endian: per line, top to bottom, two 32-bit words in thousandths of an output
// unit: the line's width from the left edge of its first glyph to the right edge of its last, and
// the part of it that the advances of its glyphs other than spaces take.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace docmint {

struct LineWidth {
    int32_t extent = 0;  // first glyph's left edge to the last one's right edge
    int32_t glyphs = 0;  // the advances of its glyphs other than spaces
};

// More lines than this in one record: it is damaged (a block is one text box).
inline constexpr size_t kMaxRecordedLines = 4096;

std::vector<uint8_t> encodeLineWidths(std::span<const LineWidth> lines);

// The lines of a payload; nothing when its length is not a whole number of lines, it holds no
// line or more than kMaxRecordedLines, or a width is negative.
std::optional<std::vector<LineWidth>> decodeLineWidths(std::span<const uint8_t> payload);

}  // namespace docmint
