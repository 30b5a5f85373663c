#include "model/jpeg_frame.h"

#include <cstring>

namespace docmint {

namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
// Markers that stand alone, without a length: TEM and the restart markers RST0 to RST7.
constexpr uint8_t kTem = 0x01;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;
// The frame segment's bytes after the marker: length (2), precision (1), height (2), width (2),
// components (1).
constexpr size_t kFrameHeadBytes = 8;

// Start-of-frame markers: 0xC0 to 0xCF except DHT (0xC4), JPG (0xC8) and DAC (0xCC).
bool isStartOfFrame(uint8_t code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

uint16_t bigEndian16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

std::optional<JpegFrame> findJpegFrame(uint64_t length, const JpegReadAt &readAt) {
    uint8_t start[2];
    if (length < 2 || !readAt(0, start, 2) || start[0] != kMarkerPrefix ||
        start[1] != kStartOfImage) {
        return std::nullopt;
    }
    // Every step moves on by two bytes at least, so the walk ends.
    uint64_t at = 2;
    while (at + 2 <= length) {
        uint8_t marker[2];
        if (!readAt(at, marker, 2) || marker[0] != kMarkerPrefix) return std::nullopt;
        const uint8_t code = marker[1];
        if (code == kMarkerPrefix) {  // a fill byte before the marker
            ++at;
            continue;
        }
        at += 2;
        if (code == kTem || (code >= kFirstRestart && code <= kLastRestart)) continue;
        if (code == kStartOfScan || code == kEndOfImage || code == kStartOfImage)
            return std::nullopt;
        uint8_t head[kFrameHeadBytes];
        if (at + 2 > length || !readAt(at, head, 2)) return std::nullopt;
        const uint16_t segment = bigEndian16(head);
        if (segment < 2 || at + segment > length) return std::nullopt;
        if (isStartOfFrame(code)) {
            if (segment < kFrameHeadBytes || !readAt(at, head, kFrameHeadBytes))
                return std::nullopt;
            JpegFrame frame;
            frame.marker = code;
            frame.precision = head[2];
            frame.height = bigEndian16(head + 3);
            frame.width = bigEndian16(head + 5);
            frame.components = head[7];
            if (frame.width == 0 || frame.height == 0 || frame.components == 0) return std::nullopt;
            return frame;
        }
        at += segment;
    }
    return std::nullopt;
}

std::optional<JpegFrame> findJpegFrame(std::span<const uint8_t> bytes) {
    return findJpegFrame(bytes.size(), [bytes](uint64_t offset, uint8_t *out, size_t size) {
        if (offset > bytes.size() || size > bytes.size() - offset) return false;
        std::memcpy(out, bytes.data() + offset, size);
        return true;
    });
}

}  // namespace docmint
