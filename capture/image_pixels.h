// Pixel work of the capture device's image callbacks, kept free of the engine so that every rule
// can be checked on its own: where an image mask or an image lands on the page, how samples turn
// into 32-bit pixels (blue, green, red, 0 in memory), and the quarter turn of rotated masks.
//
// Pixel arrays here are rows of 4 × width bytes, no padding needed; "buffer row 0" is the first
// row in memory, which the page object shows as the bottom row of the picture.
#pragma once

#include <array>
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
// The same from the component bytes sampleComponentByte made.
void storeSampleBytes(uint8_t *pixel, uint8_t red, uint8_t green, uint8_t blue);
// Writes the pixel of a sample cut out by a colour-key mask.
void storeColorKeyPixel(uint8_t *pixel);
// Writes the surface's transparent white (255, 255, 255, 0), as an image mask leaves its unpainted
// pixels.
void storeTransparentPixel(uint8_t *pixel);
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

// ---- Pictures kept as their JPEG bytes
//
// A picture the PDF stores as a JPEG can reach the document as those bytes instead of its pixels
// when the page shows the JPEG as it stands: upright, whole and unaltered. These are the tests of
// the drawing's geometry; capture_device.cc adds those of the image and the graphics state.

// A slant of the image's edges that moves a corner by less than this many device pixels cannot be
// seen at the capture's resolution (and comes from rounding, as in a page turned by 360 degrees).
constexpr double kUnseenSlantPixels = 0.5;

// Whether an image drawn with the matrix c0..c5 shows its samples the way they are stored: its
// first row at the top and its first column at the left, neither turned nor slanted.
bool drawnAsStored(const double *ctm);

// The device pixels whose centres lie inside the image drawn with the matrix c0..c5, taken as its
// axis-aligned bounding box: a clip that keeps them all leaves every visible part of the image.
// Right and bottom are exclusive.
struct PixelRect {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};
PixelRect coveredPixels(const double *ctm);

// JPEG bytes one page object keeps for its pictures at most, over every draw (each draw's picture
// entry carries its own copy to the interchange file): as many bytes as its bitmaps may take.
// Pictures beyond it keep their bitmaps alone.
constexpr int64_t kPageJpegBudget = int64_t{48} << 20;

// The buffer row that the row read in position `readIndex` goes to.
inline int bufferRow(int readIndex, int height, bool upright) {
    return upright ? readIndex : height - 1 - readIndex;
}

// Byte count of one row of mask bits in the stream.
inline size_t maskStreamStride(int width) { return (static_cast<size_t>(width) + 7) / 8; }

// Byte count of a 32-bit pixel array of width × height, or nothing when it could not be recorded
// (its size would not fit the picture's 32-bit byte count).
std::optional<size_t> pixelBufferSize(int width, int height);

// ---- Bounds on pictures
//
// Nothing in a file bounds what its images ask for: a few bytes can declare 10,000 × 10,000
// samples (a short stream is padded to its declared size) or expand without end through stacked
// filters, and one image can be drawn any number of times. So every picture is decoded into at
// most kMaxPicturePixels pixels, a page object keeps at most kPagePictureBudget pixels of pictures,
// and no stream gives more than streamAllowance() bytes. A picture that does not fit is reduced
// (every step-th column and row kept) or, when too little is left, dropped.

// Pixels one page object keeps in its pictures: 12 Mi pixels, 48 MiB at 32 bits, so that a
// full-page scan at 300 dots per inch keeps all its samples.
constexpr int64_t kPagePictureBudget = int64_t{12} << 20;
// Pixels decoded for any one picture, in either mode.
constexpr int64_t kMaxPicturePixels = kPagePictureBudget;
// A picture that does not fit is dropped rather than reduced when fewer pixels than this (64 × 64)
// are left for it.
constexpr int64_t kMinReducedPixels = 4096;
// A picture whose stream ended before its last row keeps at most this many pixels per sample the
// stream gave (and at least kMinReducedPixels): its padding carries nothing worth keeping.
constexpr int64_t kShortStreamPixelsPerSample = 4;
// Decoded bytes a stream may give per byte it takes in the file: one level of Flate compression
// reaches about 1032, stacked filters reach any ratio.
constexpr int64_t kMaxStreamExpansion = 2048;
// ... and a stream may always give this many.
constexpr int64_t kStreamExpansionFloor = int64_t{1} << 20;

// The decoded bytes a stream taking `storedBytes` in the file may give before it counts as ended.
int64_t streamAllowance(int64_t storedBytes);

// How a picture is kept: every step-th column and row of the image from the first, which gives
// width × height pixels.
struct Reduction {
    int step = 1;
    int width = 0;
    int height = 0;
    int64_t pixels() const { return int64_t{width} * height; }
};
// Step 1 when width × height pixels fit `allowance`; otherwise the smallest step whose result
// fits, or nothing when fewer than kMinReducedPixels are allowed (or the size is not positive).
std::optional<Reduction> reduceToFit(int width, int height, int64_t allowance);

// One stream row of mask bits, of which `bytesRead` were read (the rest of the row counts as not
// painted), as the kept pixels of a reduced row: column i × step for i < width. A bit paints when
// it is set, or when it is clear and `invert` is false (a set bit always means paint after the
// complement); painted pixels take `color` (0x00BBGGRR), the others are white.
void maskRowPixels(const uint8_t *bits, size_t bytesRead, bool invert, const Reduction &kept,
                   uint32_t color, uint8_t *out);

// The sample of column x of a stream row: `components` values of `bits` bits each, most
// significant bit first, as 8-bit values (16-bit samples give their high byte, as the engine's
// image streams do). `out` takes `components` bytes.
void unpackSample(const uint8_t *line, int x, int components, int bits, uint8_t *out);

// The rows of a picture in the order its stream gives them, collected as they arrive: every
// step-th row of the image, each `kept.width` pixels, and the pixel that stands for the rows the
// stream did not give.
struct PictureRows {
    Reduction kept;
    std::vector<uint8_t> rows;  // 4 × kept.width bytes a row, in read order
    std::array<uint8_t, 4> padding{255, 255, 255, 0};
    bool ended = false;            // the stream ended (or reached its allowance) early
    int64_t deliveredSamples = 0;  // image samples (not kept pixels) the stream gave

    int deliveredRows() const;
    // Appends a kept row and returns it; null when memory is short.
    uint8_t *appendRow();
};

// The picture in buffer order: the first row read goes to buffer row 0 when upright, to the last
// otherwise; rows never delivered take the padding; every row is reversed when mirrored. When the
// stream ended early the picture is reduced further to what it delivered (see
// kShortStreamPixelsPerSample). Returns the pixels with their size; empty when memory is short.
struct Picture {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    bool reduced = false;  // kept fewer pixels than the image has
    int64_t pixelCount() const { return int64_t{width} * height; }
};
Picture assemblePicture(const PictureRows &rows, bool upright, bool mirrored);

// Every step-th column and row of a 32-bit pixel array, from the first; empty when memory is short.
std::vector<uint8_t> subsamplePixels(const uint8_t *pixels, int width, int height,
                                     const Reduction &kept);

// Turns a 32-bit pixel array a quarter turn: the result is height pixels wide and width pixels
// high, and its pixel at column X, buffer row Y is the source pixel at column Y, buffer row
// height − 1 − X. Empty when memory is short (the caller keeps the unturned array).
std::vector<uint8_t> rotatePixels(const uint8_t *pixels, int width, int height);

// Reverses the pixels of every row of a 32-bit pixel array in place.
void mirrorRows(uint8_t *pixels, int width, int height);

}  // namespace docmint
