// The frame header of a JPEG file: its pixel size, sample precision and component count, found by
// walking the file's markers up to the first start-of-frame marker. Both the capture (which keeps
// a picture's JPEG bytes only when they describe the image the PDF draws) and the document writer
// (which needs a JPEG picture's pixel size without decoding it) read it here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace docmint {

struct JpegFrame {
    uint8_t marker = 0;      // the start-of-frame marker's code: 0xC0 baseline, 0xC2 progressive...
    uint8_t precision = 0;   // bits per sample
    uint16_t height = 0;     // lines; never 0 here (a height given later, by DNL, is not read)
    uint16_t width = 0;      // samples per line, never 0
    uint8_t components = 0;  // 1 grey, 3 colour, 4 CMYK

    // Huffman-coded, baseline, extended or progressive: what every JPEG reader decodes.
    bool huffman() const { return marker == 0xC0 || marker == 0xC1 || marker == 0xC2; }
};

// Reads `size` bytes at `offset` of the JPEG data into `out`; false when they cannot be read.
using JpegReadAt = std::function<bool(uint64_t offset, uint8_t *out, size_t size)>;

// The frame of the JPEG data of `length` bytes, read piece by piece (a marker's head at a time, so
// a JPEG with large metadata segments costs a few small reads); nothing when the data do not start
// with a JPEG's start-of-image marker, a scan or the end of the image comes first, a segment runs
// past the end, or the frame gives no width or height.
std::optional<JpegFrame> findJpegFrame(uint64_t length, const JpegReadAt &readAt);
std::optional<JpegFrame> findJpegFrame(std::span<const uint8_t> bytes);

}  // namespace docmint
