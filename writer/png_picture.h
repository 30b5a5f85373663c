// Pictures as PNG: which bitmaps can be shown (uncompressed, 24 or 32 bits per pixel, rows within
// the data, sides PNG accepts) and their encoding, one row in memory at a time, straight to
// whatever takes the bytes. The capture makes no other bitmaps; others are left out, as bad page
// content is.
#pragma once

#include "writer/document_page.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace docmint {

// The pixel layout of a bitmap that can be shown.
struct BitmapLayout {
    int32_t width = 0;
    int32_t height = 0;  // rows, always positive
    bool bottomUp = true;
    int bytesPerPixel = 0;
    uint64_t rowsOffset = 0;  // in the bitmap's data
    size_t rowSize = 0;
};

// The layout from the bitmap's header, or nothing when the bitmap cannot be shown.
std::optional<BitmapLayout> showableBitmap(const PictureBitmap &bitmap);

class PngEncoder {
public:
    using Sink = std::function<void(const uint8_t *data, size_t size)>;

    // Encodes the bitmap as an RGBA PNG, top row first, handing the bytes to `sink` as they are
    // made. The capture's pure white and its colour-key cut-outs (red 250, green 255, blue 255)
    // are transparent, every other pixel is opaque. False when a row could not be read or the
    // encoder failed; the bytes handed over by then are no PNG.
    bool encode(const PictureBitmap &bitmap, const BitmapLayout &layout, const Sink &sink);

private:
    std::vector<uint8_t> fileRow_, pngRow_;  // kept between pictures
};

}  // namespace docmint
