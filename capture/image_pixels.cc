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

int roundHalfUp(double v) { return static_cast<int>(clampPosition(v) + 0.5); }

uint8_t componentByte(double c) {
    c = std::clamp(std::isnan(c) ? 0.0 : c, 0.0, 1.0);
    return static_cast<uint8_t>(static_cast<int>(c * 65535.0) >> 8);
}

uint8_t sampleComponentByte(double c) {
    c = std::clamp(std::isnan(c) ? 0.0 : c, 0.0, 1.0);
    return static_cast<uint8_t>(static_cast<int>(c * 65535.0 + 0.5) >> 8);
}

uint32_t imageMaskColor(double red, double green, double blue) {
    uint32_t color = componentByte(red) | (uint32_t{componentByte(green)} << 8) |
                     (uint32_t{componentByte(blue)} << 16);
    return color == kWhiteColor ? kVisibleWhiteMaskColor : color;
}

void storeSamplePixel(uint8_t *pixel, double red, double green, double blue) {
    uint8_t r = sampleComponentByte(red), g = sampleComponentByte(green),
            b = sampleComponentByte(blue);
    if (r == 255 && g == 255 && b == 255) b = kVisibleWhiteBlue;
    storeBgr(pixel, r, g, b);
}

void storeColorKeyPixel(uint8_t *pixel) { storeBgr(pixel, kColorKeyRed, 255, 255); }

bool colorKeyMatches(const uint8_t *sample, int components, const int *maskColors) {
    for (int i = 0; i < components; ++i) {
        if (sample[i] < maskColors[2 * i] || sample[i] > maskColors[2 * i + 1]) return false;
    }
    return true;
}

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
    if (!(std::fabs(c0 * c3 - c1 * c2) >= kSingularDeterminant)) return std::nullopt;

    MaskPlacement placement;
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
    const int64_t ty = roundHalfUp(c3 + c5);
    const int64_t scaledWidth = ceilToInt(std::fabs(xScale));
    const int64_t scaledHeight = ceilToInt(std::fabs(yScale));
    if (scaledWidth < 1 || scaledHeight < 1) return std::nullopt;
    const int64_t xSign = xScale < 0 ? -1 : 1;
    const int64_t ySign = yScale < 0 ? -1 : 1;

    // Corner offsets from the upper left one, in the mask's own axes.
    const int64_t urx = xSign * (scaledWidth - 1);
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
    if (std::fabs(c1) > std::fabs(c0)) {
        placement.mirrored = j < 0;
        placement.upright = k > 0;
    } else {
        placement.mirrored = k < 0;
        placement.upright = j > 0;
    }
    return placement;
}

std::optional<size_t> pixelBufferSize(int width, int height) {
    if (width < 1 || height < 1) return std::nullopt;
    const uint64_t bytes =
        uint64_t{4} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (bytes > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<size_t>(bytes);
}

std::vector<uint8_t> maskPixels(const uint8_t *maskBits, size_t stride, int width, int height,
                                uint32_t color) {
    std::vector<uint8_t> pixels;
    auto size = pixelBufferSize(width, height);
    if (!size) return pixels;
    try {
        pixels.resize(*size);
    } catch (const std::bad_alloc &) {
        return {};
    }
    const uint8_t paint[4] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                              static_cast<uint8_t>(color), 0};
    const uint8_t white[4] = {255, 255, 255, 0};
    uint8_t *out = pixels.data();
    for (int row = 0; row < height; ++row) {
        const uint8_t *bits = maskBits + static_cast<size_t>(row) * stride;
        for (int x = 0; x < width; ++x, out += 4) {
            const bool painted = bits[x / 8] & (0x80 >> (x % 8));
            std::memcpy(out, painted ? paint : white, 4);
        }
    }
    return pixels;
}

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
