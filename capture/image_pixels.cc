/*
 * Works out where an image lands on a page bitmap and turns its samples into 32-bit pixels stored
 * as blue, green, red, 0. The placement functions take the six-number matrix that carries the
 * image's unit square to device pixels. On the pixel side reduceToFit picks a sampling step,
 * PictureRows collects the rows kept with it, and assemblePicture builds the final buffer from
 * them. The colour functions set pure white apart for transparent pixels. Where a pixel buffer
 * cannot be allocated, the result is empty or null.
 */
#include "capture/image_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace docmint {

namespace {

// Bound for positions derived from a transformation matrix: far beyond any page, far below the
// int range, so that sums of a few of them cannot overflow.
constexpr double kPositionLimit = 1073741824.0;  // 2^30 device pixels

// A matrix whose determinant is below this draws nothing (device pixels squared).
constexpr double kSingularDeterminant = 0.000001;

// NaN is handled first because std::clamp would pass it through, and converting NaN to int is
// undefined.
double clampPosition(double v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, -kPositionLimit, kPositionLimit);
}

int ceilToInt(double v) { return static_cast<int>(std::ceil(clampPosition(v))); }

void storeBgr(uint8_t *pixel, uint8_t red, uint8_t green, uint8_t blue) {
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
    pixel[3] = 0;
}

}  // namespace

// 2.5 gives 3 and 2.4 gives 2. The cast cuts toward zero, so below zero -1.2 gives 0. The clamp
// keeps the sum within int.
int roundHalfUp(double v) { return static_cast<int>(clampPosition(v) + 0.5); }

// Scales to 16 bits, cuts the fraction and keeps the high byte: 0.5 gives 32767, then 127, where
// sampleComponentByte gives 128.
uint8_t componentByte(double c) {
    c = std::clamp(std::isnan(c) ? 0.0 : c, 0.0, 1.0);
    return static_cast<uint8_t>(static_cast<int>(c * 65535.0) >> 8);
}

uint8_t sampleComponentByte(double c) {
    c = std::clamp(std::isnan(c) ? 0.0 : c, 0.0, 1.0);
    // The added half rounds the 16-bit value: 0.5 gives 32768, then 128. 1.0 still gives 65535,
    // then 255.
    return static_cast<uint8_t>(static_cast<int>(c * 65535.0 + 0.5) >> 8);
}

uint32_t imageMaskColor(double red, double green, double blue) {
    // Red is in the lowest byte here, the reverse of the byte order in a pixel; maskRowPixels
    // turns it round.
    uint32_t color = componentByte(red) | (uint32_t{componentByte(green)} << 8) |
                     (uint32_t{componentByte(blue)} << 16);
    return color == kWhiteColor ? kVisibleWhiteMaskColor : color;
}

void storeSamplePixel(uint8_t *pixel, double red, double green, double blue) {
    storeSampleBytes(pixel, sampleComponentByte(red), sampleComponentByte(green),
                     sampleComponentByte(blue));
}

void storeSampleBytes(uint8_t *pixel, uint8_t red, uint8_t green, uint8_t blue) {
    // Pure white is what storeTransparentPixel writes, so a painted white takes its blue from
    // kVisibleWhiteBlue.
    if (red == 255 && green == 255 && blue == 255) blue = kVisibleWhiteBlue;
    storeBgr(pixel, red, green, blue);
}

void storeColorKeyPixel(uint8_t *pixel) { storeBgr(pixel, kColorKeyRed, 255, 255); }

void storeTransparentPixel(uint8_t *pixel) { storeBgr(pixel, 255, 255, 255); }

// maskColors holds a low and a high bound for each component, both inclusive. One component
// outside its range is enough to fail the match.
bool colorKeyMatches(const uint8_t *sample, int components, const int *maskColors) {
    for (int i = 0; i < components; ++i) {
        if (sample[i] < maskColors[2 * i] || sample[i] > maskColors[2 * i + 1]) return false;
    }
    return true;
}

// x1 and y1 are the last pixels inside, hence the + 1. With x0 = -3, x1 = 4 and a bitmap 10 wide,
// left is 0 and the width 5. A box wholly outside gives a width or height below 1 and so no
// result.
std::optional<DeviceRect> clipToBitmap(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                                       int bitmapWidth, int bitmapHeight) {
    const int64_t left = std::max<int64_t>(x0, 0), top = std::max<int64_t>(y0, 0);
    const int64_t width = std::min<int64_t>(x1 + 1, bitmapWidth) - left;
    const int64_t height = std::min<int64_t>(y1 + 1, bitmapHeight) - top;
    if (width < 1 || height < 1) return std::nullopt;
    return DeviceRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                      static_cast<int>(height)};
}

std::optional<MaskPlacement> placeImageMask(const double *ctm, int bitmapWidth, int bitmapHeight) {
    const double c0 = ctm[0], c1 = ctm[1], c2 = ctm[2], c3 = ctm[3], c4 = ctm[4], c5 = ctm[5];
    // Written as a negated >= so that a NaN determinant is turned away too.
    if (!(std::fabs(c0 * c3 - c1 * c2) >= kSingularDeterminant)) return std::nullopt;

    MaskPlacement placement;
    // Takes the larger of c0 and c1 as the width's axis. It cannot be zero past the determinant
    // test, so the divisions below have a non-zero divisor; yScale is the determinant over it, up
    // to sign, and is not zero either.
    placement.rotated = std::fabs(c1) > std::fabs(c0);
    double xScale, yScale, xShear, yShear;
    if (placement.rotated) {
        xScale = -c1;
        yScale = c0 * c3 / c1 - c2;
        xShear = c3 / yScale;
        yShear = -(c0 / c1);
    } else {
        xScale = c0;
        yScale = c1 * c2 / c0 - c3;
        xShear = -(c2 / yScale);
        yShear = c1 / c0;
    }
    // Positions are summed in 64 bits: each term is clamped to 2^30, their sums are not.
    const int64_t tx = roundHalfUp(c2 + c4);
    // tx and ty are where the unit square's corner (0, 1) lands; the corner offsets below are
    // counted from it.
    const int64_t ty = roundHalfUp(c3 + c5);
    // Rounding up lets a mask thinner than a pixel still cover one: 0.2 becomes 1.
    const int64_t scaledWidth = ceilToInt(std::fabs(xScale));
    const int64_t scaledHeight = ceilToInt(std::fabs(yScale));
    if (scaledWidth < 1 || scaledHeight < 1) return std::nullopt;
    const int64_t xSign = xScale < 0 ? -1 : 1;
    const int64_t ySign = yScale < 0 ? -1 : 1;

    // Corner offsets from the upper left one, in the mask's own axes.
    const int64_t urx = xSign * (scaledWidth - 1);
    // A side of n pixels ends n - 1 from its start. For c0 = 10, c3 = -20, c4 = 5, c5 = 100 and no
    // shear, the start is (5, 80), the size 10 by 20, and the far corner (14, 99).
    const int64_t ury = roundHalfUp(yShear * static_cast<double>(urx));
    const int64_t llx = roundHalfUp(xShear * static_cast<double>(ySign * (scaledHeight - 1)));
    const int64_t lly = ySign * (scaledHeight - 1) + roundHalfUp(yShear * static_cast<double>(llx));
    const int64_t lrx = xSign * (scaledWidth - 1) +
                        roundHalfUp(xShear * static_cast<double>(ySign * (scaledHeight - 1)));
    const int64_t lry = ySign * (scaledHeight - 1) + roundHalfUp(yShear * static_cast<double>(lrx));
    const int64_t offsets[4][2] = {{0, 0}, {urx, ury}, {llx, lly}, {lrx, lry}};

    int64_t bx0 = std::numeric_limits<int64_t>::max(), by0 = bx0;
    int64_t bx1 = std::numeric_limits<int64_t>::min(), by1 = bx1;
    for (const auto &o : offsets) {
        // In the rotated case the mask's width runs along the page's y, so the offsets change
        // places; the minus undoes the sign given to xScale = -c1.
        const int64_t x = placement.rotated ? tx + o[1] : tx + o[0];
        const int64_t y = placement.rotated ? ty - o[0] : ty + o[1];
        bx0 = std::min(bx0, x);
        bx1 = std::max(bx1, x);
        by0 = std::min(by0, y);
        by1 = std::max(by1, y);
    }
    auto dest = clipToBitmap(bx0, by0, bx1, by1, bitmapWidth, bitmapHeight);
    if (!dest) return std::nullopt;
    placement.dest = *dest;
    placement.upright = placement.rotated ? c2 + c0 > 0 : c3 + c1 > 0;
    return placement;
}

std::optional<ImagePlacement> placeImage(const double *ctm, int bitmapWidth, int bitmapHeight) {
    const double c0 = ctm[0], c1 = ctm[1], c2 = ctm[2], c3 = ctm[3], c4 = ctm[4], c5 = ctm[5];
    // All four corners are rounded first and the box includes the largest, so c4 = 5 with c0 = 10
    // spans pixels 5 to 15, eleven of them, where coveredPixels counts ten.
    const int xs[4] = {roundHalfUp(c4), roundHalfUp(c4 + c2), roundHalfUp(c4 + c0),
                       roundHalfUp(c4 + c2 + c0)};
    const int ys[4] = {roundHalfUp(c5), roundHalfUp(c5 + c3), roundHalfUp(c5 + c1),
                       roundHalfUp(c5 + c3 + c1)};
    auto dest = clipToBitmap(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                             *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4),
                             bitmapWidth, bitmapHeight);
    if (!dest) return std::nullopt;

    ImagePlacement placement;
    placement.dest = *dest;
    const double k = c2 + c0, j = c1 + c3;
    // When c1 outweighs c0 the image's columns run down the page, so the sums that decide mirrored
    // and upright change roles.
    if (std::fabs(c1) > std::fabs(c0)) {
        placement.mirrored = j < 0;
        placement.upright = k > 0;
    } else {
        placement.mirrored = k < 0;
        placement.upright = j > 0;
    }
    return placement;
}

bool drawnAsStored(const double *ctm) {
    const double c0 = ctm[0], c1 = ctm[1], c2 = ctm[2], c3 = ctm[3];
    // The page's y grows downwards: the first row (at the image's top, v = 1) lies above the last
    // when c3 is negative; the first column lies left of the last when c0 is positive. c1 and c2
    // move the far corners off the axes.
    return c0 > 0 && c3 < 0 && std::fabs(c1) < kUnseenSlantPixels &&
           std::fabs(c2) < kUnseenSlantPixels;
}

PixelRect coveredPixels(const double *ctm) {
    const double c0 = ctm[0], c1 = ctm[1], c2 = ctm[2], c3 = ctm[3], c4 = ctm[4], c5 = ctm[5];
    const double xs[4] = {c4, c4 + c0, c4 + c2, c4 + c0 + c2};
    const double ys[4] = {c5, c5 + c1, c5 + c3, c5 + c1 + c3};
    const double x0 = clampPosition(*std::min_element(xs, xs + 4));
    const double x1 = clampPosition(*std::max_element(xs, xs + 4));
    const double y0 = clampPosition(*std::min_element(ys, ys + 4));
    const double y1 = clampPosition(*std::max_element(ys, ys + 4));
    // Pixel x has its centre at x + 0.5: the first pixel inside is ceil(x0 - 0.5), the last
    // floor(x1 - 0.5), for centres on the edge count as inside.
    PixelRect rect;
    rect.left = static_cast<int64_t>(std::ceil(x0 - 0.5));
    rect.right = static_cast<int64_t>(std::floor(x1 - 0.5)) + 1;
    rect.top = static_cast<int64_t>(std::ceil(y0 - 0.5));
    rect.bottom = static_cast<int64_t>(std::floor(y1 - 0.5)) + 1;
    return rect;
}

std::optional<size_t> pixelBufferSize(int width, int height) {
    if (width < 1 || height < 1) return std::nullopt;
    // Four times the product of two positive ints stays below 2^64, so the multiplication cannot
    // wrap before the 32-bit limit is checked.
    const uint64_t bytes =
        uint64_t{4} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (bytes > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<size_t>(bytes);
}

int64_t streamAllowance(int64_t storedBytes) {
    if (storedBytes <= 0) return kStreamExpansionFloor;
    // Divides before multiplying, because the product itself could overflow; such sizes get the
    // largest allowance.
    if (storedBytes > std::numeric_limits<int64_t>::max() / kMaxStreamExpansion)
        return std::numeric_limits<int64_t>::max();
    return std::max(kStreamExpansionFloor, storedBytes * kMaxStreamExpansion);
}

// Picks the smallest step at which every step-th column and row fits the allowance. For 100 by 50
// and an allowance of 1000, where kMinReducedPixels permits it, step 2 keeps 50 by 25 = 1250, too
// many, and step 3 keeps 34 by 17 = 578.
std::optional<Reduction> reduceToFit(int width, int height, int64_t allowance) {
    if (width < 1 || height < 1) return std::nullopt;
    auto keptWith = [&](int step) {
        // Rounds up because sample 0 is kept: ten columns at step 3 keep 0, 3, 6 and 9, four in
        // all.
        return Reduction{step, (width + step - 1) / step, (height + step - 1) / step};
    };
    // Tested before the minimum, so an image that fits stays whole even under a very small
    // allowance.
    if (int64_t{width} * height <= allowance) return keptWith(1);
    if (allowance < kMinReducedPixels) return std::nullopt;
    // The kept size falls as the step grows: the smallest step that fits lies in (low, high].
    int low = 1, high = std::max(width, height);  // a step of the larger side keeps one pixel
    // Throughout, low is a step that does not fit and high one that does; they end up next to each
    // other.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (keptWith(middle).pixels() <= allowance)
            high = middle;
        else
            low = middle;
    }
    return keptWith(high);
}

void maskRowPixels(const uint8_t *bits, size_t bytesRead, bool invert, const Reduction &kept,
                   uint32_t color, uint8_t *out) {
    const uint8_t paint[4] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                              static_cast<uint8_t>(color), 0};
    const uint8_t white[4] = {255, 255, 255, 0};
    for (int i = 0; i < kept.width; ++i, out += 4) {
        const size_t x = static_cast<size_t>(i) * kept.step;
        bool painted = false;
        // Samples beyond the bytes read stay white, and bits is not read there. Otherwise a 0 bit
        // paints, or a 1 bit when invert is set; the leftmost sample is the highest bit, so x = 9
        // is 0x40 of byte 1.
        if (x / 8 < bytesRead) {
            const uint8_t byte = invert ? bits[x / 8] : static_cast<uint8_t>(~bits[x / 8]);
            painted = byte & (0x80 >> (x % 8));
        }
        std::memcpy(out, painted ? paint : white, 4);
    }
}

void unpackSample(const uint8_t *line, int x, int components, int bits, uint8_t *out) {
    for (int c = 0; c < components; ++c) {
        const size_t index = static_cast<size_t>(x) * components + c;
        if (bits == 8) {
            out[c] = line[index];
        } else if (bits == 16) {
            // Keeps the first, more significant byte of the two.
            out[c] = line[index * 2];
        } else {
            // Samples are packed from the high bit down and may cross bytes. One component of 2
            // bits at x = 5 starts at bit 10, so it takes bits 5 and 4 of byte 1.
            const size_t first = index * bits;
            unsigned value = 0;
            for (int b = 0; b < bits; ++b) {
                const size_t bit = first + b;
                value = value << 1 | ((line[bit / 8] >> (7 - bit % 8)) & 1);
            }
            // Depths below 8 keep their raw value, 0 to 15 for 4 bits, and are not stretched to
            // 255; 12 bits lose their lowest 4.
            out[c] = static_cast<uint8_t>(bits > 8 ? value >> (bits - 8) : value);
        }
    }
}

// Counts whole rows; the width test avoids dividing by zero.
int PictureRows::deliveredRows() const {
    return kept.width > 0 ? static_cast<int>(rows.size() / (size_t{4} * kept.width)) : 0;
}

// Growing the storage may move it, so a pointer from an earlier call must not be used after this
// one. Returns null when memory runs out.
uint8_t *PictureRows::appendRow() {
    const size_t rowBytes = size_t{4} * static_cast<size_t>(kept.width);
    try {
        rows.resize(rows.size() + rowBytes);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return rows.data() + rows.size() - rowBytes;
}

Picture assemblePicture(const PictureRows &read, bool upright, bool mirrored) {
    Picture picture;
    Reduction further{1, read.kept.width, read.kept.height};
    // Ties the size of a picture whose data ended to the samples that came, so that a few of them
    // do not lead to a large buffer of padding.
    if (read.ended) {
        const int64_t worth =
            std::max(kMinReducedPixels, read.deliveredSamples * kShortStreamPixelsPerSample);
        if (auto fit = reduceToFit(read.kept.width, read.kept.height, worth)) further = *fit;
    }
    picture.width = further.width;
    picture.height = further.height;
    picture.reduced = read.kept.step > 1 || further.step > 1;
    const auto size = pixelBufferSize(picture.width, picture.height);
    if (!size) return {};
    try {
        picture.pixels.resize(*size);
    } catch (const std::bad_alloc &) {
        return {};
    }
    const size_t inRow = size_t{4} * static_cast<size_t>(read.kept.width);
    const size_t outRow = size_t{4} * static_cast<size_t>(picture.width);
    const int delivered = read.deliveredRows();
    for (int row = 0; row < picture.height; ++row) {
        uint8_t *out = picture.pixels.data() +
                       outRow * static_cast<size_t>(bufferRow(row, picture.height, upright));
        // The two steps multiply: rows already thinned by kept.step are thinned again by
        // further.step.
        const int source = row * further.step;  // kept row, in read order
        if (source >= delivered) {
            for (int x = 0; x < picture.width; ++x)
                std::memcpy(out + 4 * x, read.padding.data(), 4);
            continue;
        }
        const uint8_t *in = read.rows.data() + inRow * static_cast<size_t>(source);
        for (int x = 0; x < picture.width; ++x)
            std::memcpy(out + 4 * x, in + size_t{4} * static_cast<size_t>(x) * further.step, 4);
    }
    // Comes after the thinning, so the columns kept are counted from the first one read, whichever
    // way the picture faces.
    if (mirrored) mirrorRows(picture.pixels.data(), picture.width, picture.height);
    return picture;
}

// kept must be made by reduceToFit for this same width and height; then the last row and column
// read, (size - 1) * step, stay inside the source.
std::vector<uint8_t> subsamplePixels(const uint8_t *pixels, int width, int height,
                                     const Reduction &kept) {
    std::vector<uint8_t> out;
    const auto size = pixelBufferSize(kept.width, kept.height);
    if (!size || width < 1 || height < 1) return out;
    try {
        out.resize(*size);
    } catch (const std::bad_alloc &) {
        return {};
    }
    const size_t inRow = size_t{4} * static_cast<size_t>(width);
    uint8_t *at = out.data();
    for (int row = 0; row < kept.height; ++row) {
        const uint8_t *in = pixels + inRow * static_cast<size_t>(row) * kept.step;
        for (int x = 0; x < kept.width; ++x, at += 4)
            std::memcpy(at, in + size_t{4} * static_cast<size_t>(x) * kept.step, 4);
    }
    return out;
}

// A quarter turn clockwise when the first row is taken as the top. Rows "abc", "def" become "da",
// "eb", "fc": each new row is a source column read from the last row up.
std::vector<uint8_t> rotatePixels(const uint8_t *pixels, int width, int height) {
    std::vector<uint8_t> turned;
    auto size = pixelBufferSize(width, height);
    if (!size) return turned;
    try {
        turned.resize(*size);
    } catch (const std::bad_alloc &) {
        return {};
    }
    // The result is `height` pixels wide and `width` rows high.
    for (int y = 0; y < width; ++y) {
        uint8_t *out = turned.data() + static_cast<size_t>(y) * height * 4;
        for (int x = 0; x < height; ++x, out += 4) {
            const size_t sourceRow = static_cast<size_t>(height - 1 - x);
            std::memcpy(out, pixels + (sourceRow * width + y) * 4, 4);
        }
    }
    return turned;
}

// Swaps pixels in place from both ends inward; the middle one of an odd width stays, and widths
// below 2 change nothing.
void mirrorRows(uint8_t *pixels, int width, int height) {
    for (int row = 0; row < height; ++row) {
        uint8_t *first = pixels + static_cast<size_t>(row) * width * 4;
        for (int a = 0, b = width - 1; a < b; ++a, --b) {
            uint8_t tmp[4];
            std::memcpy(tmp, first + a * 4, 4);
            std::memcpy(first + a * 4, first + b * 4, 4);
            std::memcpy(first + b * 4, tmp, 4);
        }
    }
}

}  // namespace docmint
