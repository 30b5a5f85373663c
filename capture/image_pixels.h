// Pixel work of the capture device's image callbacks, kept free of the engine so that every rule
// can be checked on its own: where an image mask or an image lands on the page, how samples turn
// into 32-bit pixels (blue, green, red, 0 in memory), and the quarter turn of rotated masks.
//
// Pixel arrays here are rows of 4 × width bytes, no padding needed; "buffer row 0" is the first
// row in memory, which the page object shows as the bottom row of the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace docmint {

// Images wider or higher than this many samples are dropped unread.
constexpr int kMaxImageSamples = 10000;

// The page's white counts as transparent when pictures are painted, so white image content is
// nudged just off white to stay visible.
constexpr uint32_t kWhiteColor = 0xFFFFFF;
// A pure white image mask is drawn in this colour (0x00BBGGRR: blue 240, green and red 255).
constexpr uint32_t kVisibleWhiteMaskColor = 0xF0FFFF;
// A pure white image sample keeps red and green 255 and gets this blue.
constexpr uint8_t kVisibleWhiteBlue = 250;
// A sample cut out by a colour-key mask becomes blue 255, green 255, red this value.
constexpr uint8_t kColorKeyRed = 250;

// Adds one half and truncates toward zero, as every device position in the capture does.
// Values beyond ±2^30 are clamped first so that absurd matrices cannot overflow an int.
int roundHalfUp(double v);

// A colour component in 0..1 as a byte: the integer part of c × 65535, shifted right by 8.
uint8_t componentByte(double c);
// An image sample's component in 0..1 as a byte: the integer part of c × 65535 + 0.5, shifted
// right by 8.
uint8_t sampleComponentByte(double c);

// The paint colour of an image mask from the fill colour's components: 0x00BBGGRR, with pure
// white replaced by kVisibleWhiteMaskColor.
uint32_t imageMaskColor(double red, double green, double blue);

// Writes one image sample as a pixel (blue, green, red, 0), giving pure white the blue 250.
void storeSamplePixel(uint8_t *pixel, double red, double green, double blue);
// Writes the pixel of a sample cut out by a colour-key mask.
void storeColorKeyPixel(uint8_t *pixel);
// True when every raw component of the sample lies within its [minimum, maximum] pair of
// maskColors (2 × components values).
bool colorKeyMatches(const uint8_t *sample, int components, const int *maskColors);

// The destination of an image on the page: the part of its bounding box that lies on the page
// bitmap (x, y, width, height), never empty.
struct DeviceRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Clips the bounding box (x0, y0)–(x1, y1), inclusive corners, to a bitmap of the given size;
// nothing when less than one pixel remains.
std::optional<DeviceRect> clipToBitmap(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                                       int bitmapWidth, int bitmapHeight);

// Where an image mask goes, from the current transformation matrix c0..c5.
struct MaskPlacement {
    bool rotated = false;  // the mask turns a quarter: its pixels are rotated before drawing
    bool upright = false;  // the first row read goes to buffer row 0
    DeviceRect dest;
};
// Nothing when the matrix is singular, the scaled mask is smaller than a pixel, or it lies off
// the bitmap.
std::optional<MaskPlacement> placeImageMask(const double *ctm, int bitmapWidth, int bitmapHeight);

// Where an image goes, from the current transformation matrix c0..c5.
struct ImagePlacement {
    bool upright = false;   // the first row read goes to buffer row 0
    bool mirrored = false;  // every row is reversed
    DeviceRect dest;
};
// Nothing when the image's bounding box lies off the bitmap or is thinner than a pixel.
std::optional<ImagePlacement> placeImage(const double *ctm, int bitmapWidth, int bitmapHeight);

// The buffer row that the row read in position `readIndex` goes to.
inline int bufferRow(int readIndex, int height, bool upright) {
    return upright ? readIndex : height - 1 - readIndex;
}

// Byte count of one row of mask bits in the mask buffer: 32-bit aligned.
inline size_t maskBufferStride(int width) { return (static_cast<size_t>(width) + 31) / 32 * 4; }
// Byte count of one row of mask bits in the stream.
inline size_t maskStreamStride(int width) { return (static_cast<size_t>(width) + 7) / 8; }

// Byte count of a 32-bit pixel array of width × height, or nothing when it could not be recorded
// (its size would not fit the picture's 32-bit byte count).
std::optional<size_t> pixelBufferSize(int width, int height);

// 32-bit pixels from mask bits (stride bytes per row, a set bit 0x80 >> (x % 8) of byte x / 8
// paints): painted pixels take `color` (0x00BBGGRR), the others are white. Same row order as the
// mask. Empty when memory is short.
std::vector<uint8_t> maskPixels(const uint8_t *maskBits, size_t stride, int width, int height,
                                uint32_t color);

// Turns a 32-bit pixel array a quarter turn: the result is height pixels wide and width pixels
// high, and its pixel at column X, buffer row Y is the source pixel at column Y, buffer row
// height − 1 − X. Empty when memory is short (the caller keeps the unturned array).
std::vector<uint8_t> rotatePixels(const uint8_t *pixels, int width, int height);

// Reverses the pixels of every row of a 32-bit pixel array in place.
void mirrorRows(uint8_t *pixels, int width, int height);

}  // namespace docmint
