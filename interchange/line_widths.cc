/*
 * Turns a block's line widths into a slot payload and back, as pairs of little-endian 32-bit
 * words. Decoding checks the payload's length first, then each pair, and gives either all the
 * lines or nothing.
 */
#include "interchange/line_widths.h"

namespace docmint {

namespace {

constexpr size_t kLineBytes = 8;

void putWord(std::vector<uint8_t> &out, int32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
}

int32_t wordAt(std::span<const uint8_t> bytes, size_t at) {
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k) value |= uint32_t{bytes[at + k]} << (8 * k);
    return static_cast<int32_t>(value);
}

}  // namespace

// Nothing is checked here: an empty list or a negative width gives a payload that
// decodeLineWidths() refuses.
std::vector<uint8_t> encodeLineWidths(std::span<const LineWidth> lines) {
    std::vector<uint8_t> out;
    out.reserve(lines.size() * kLineBytes);
    for (const LineWidth &line : lines) {
        putWord(out, line.extent);
        putWord(out, line.glyphs);
    }
    return out;
}

std::optional<std::vector<LineWidth>> decodeLineWidths(std::span<const uint8_t> payload) {
    // 24 bytes give 3 lines, while 20 are refused. The loop below relies on this, as wordAt()
    // checks no bounds.
    if (payload.empty() || payload.size() % kLineBytes != 0 ||
        payload.size() / kLineBytes > kMaxRecordedLines)
        return std::nullopt;
    std::vector<LineWidth> lines;
    lines.reserve(payload.size() / kLineBytes);
    for (size_t at = 0; at < payload.size(); at += kLineBytes) {
        const LineWidth line{wordAt(payload, at), wordAt(payload, at + 4)};
        if (line.extent < 0 || line.glyphs < 0) return std::nullopt;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace docmint
