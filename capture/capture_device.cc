#include "capture/capture_device.h"

#include "capture/engine_errors.h"
#include "capture/image_pixels.h"
#include "capture/jpeg_export.h"

#include <poppler/GfxState.h>
#include <poppler/Stream.h>

#include <algorithm>
#include <new>
#include <vector>

namespace docmint {

namespace {

// Canvas depth at every page start, and the colour it starts in.
constexpr int32_t kCanvasBits = 24;
constexpr DmColor kCanvasWhite = 0xFFFFFF;
// Bytes copied or skipped per read.
constexpr int kChunk = 4096;

// Reads and discards an inline image's data so that the content after it can be parsed.
void skipInlineData(Stream *str, int64_t bytes) {
    str->reset();
    unsigned char buffer[kChunk];
    while (bytes > 0) {
        const int n = str->doGetChars(static_cast<int>(std::min<int64_t>(bytes, kChunk)), buffer);
        if (n <= 0) break;
        bytes -= n;
    }
}

int64_t maskDataBytes(int width, int height) {
    return static_cast<int64_t>(height) * ((static_cast<int64_t>(width) + 7) / 8);
}

}  // namespace

CaptureDevice::CaptureDevice(std::string fileRootA) : fileRoot(std::move(fileRootA)) {}

CaptureDevice::~CaptureDevice() = default;

std::unique_ptr<CaptureDevice> createCaptureDevice(const char * /*displayName*/,
                                                   const char *fileRoot) {
    return std::make_unique<CaptureDevice>(fileRoot ? fileRoot : "");
}

void CaptureDevice::startPage(int pageNum, GfxState *state, XRef * /*xrefA*/) {
    pageNumber = pageNum;
    pagePixelWidth = state ? pagePixels(state->getPageWidth()) : 0;
    pagePixelHeight = state ? pagePixels(state->getPageHeight()) : 0;

    // Only paint mode draws on the canvas: a page recorded into a page object has none, so that
    // capturing a page costs no page-sized bitmap. createCanvas keeps the old buffer when the size
    // is unchanged and refuses a page too large to paint, which is then left without a canvas.
    CaptureSurface &canvas = surface();
    if (canvas.currentPageObject() == nullptr &&
        canvas.createCanvas(pagePixelWidth, pagePixelHeight, kCanvasBits) != 0) {
        canvas.fillCanvasRect(kCanvasWhite, canvas.canvasRect());
    } else {
        canvas.releaseCanvas();
    }

    bitmapWidth = pagePixelWidth;
    bitmapHeight = pagePixelHeight;
    startPageBase();
}

void CaptureDevice::drawImageMask(GfxState *state, Object * /*ref*/, Stream *str, int width,
                                  int height, bool invert, bool /*interpolate*/, bool inlineImg) {
    auto drop = [&] {
        if (inlineImg) skipInlineData(str, maskDataBytes(width, height));
    };
    if (width < 1 || height < 1) return drop();
    const auto placement = placeImageMask(state->getCTM(), bitmapWidth, bitmapHeight);
    if (!placement) return drop();

    GfxRGB rgb;
    state->getFillRGB(&rgb);
    const DmColor color = imageMaskColor(colToDbl(rgb.r), colToDbl(rgb.g), colToDbl(rgb.b));

    if (dumpJpeg && str->getKind() == strDCT) return exportJpeg(str);

    if (!pixelBufferSize(width, height)) return drop();  // too large to record
    const size_t stride = maskBufferStride(width);
    const size_t rowBytes = maskStreamStride(width);
    std::vector<uint8_t> mask;
    try {
        mask.assign(stride * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc &) {
        return drop();
    }

    // A set bit always paints: the stream's bits are complemented unless the mask is inverted.
    str->reset();
    for (int row = 0; row < height; ++row) {
        uint8_t *out =
            mask.data() + stride * static_cast<size_t>(bufferRow(row, height, placement->upright));
        const int got = std::max(0, str->doGetChars(static_cast<int>(rowBytes), out));
        if (!invert) {
            for (int i = 0; i < got; ++i) out[i] = static_cast<uint8_t>(~out[i]);
        }
        if (static_cast<size_t>(got) < rowBytes) {
            std::fill(out + got, out + rowBytes, 0);  // the stream ended: nothing more painted
            break;
        }
    }
    str->close();

    std::vector<uint8_t> pixels = maskPixels(mask.data(), stride, width, height, color);
    mask = {};
    if (pixels.empty()) return;
    int pixelWidth = width, pixelHeight = height;
    if (placement->rotated) {
        std::vector<uint8_t> turned = rotatePixels(pixels.data(), width, height);
        if (!turned.empty()) {
            pixels = std::move(turned);
            std::swap(pixelWidth, pixelHeight);
        }
    }
    const DeviceRect &d = placement->dest;
    surface().putImage(0, &clipRegion, 32, color, pixels.data(), pixelWidth, pixelHeight, d.x, d.y,
                       d.width, d.height, nullptr);
}

void CaptureDevice::exportJpeg(Stream *str) {
    const int number = imageNumber++;
    JpegFile file(fileRoot, number);
    if (!file.isOpen()) {
        raiseEngineDiagnostic("Couldn't open image file '" + jpegFileName(fileRoot, number) + "'");
        return;
    }
    // The bytes below the JPEG decoder are the JPEG file as stored (after any outer filters).
    Stream *raw = str->getNextStream();
    if (!raw) return;
    raw->reset();
    unsigned char buffer[kChunk];
    int n;
    while ((n = raw->doGetChars(kChunk, buffer)) > 0) {
        if (!file.write(buffer, static_cast<size_t>(n))) break;
    }
    raw->close();
}

void CaptureDevice::drawImage(GfxState *state, Object * /*ref*/, Stream *str, int width, int height,
                              GfxImageColorMap *colorMap, bool /*interpolate*/,
                              const int *maskColors, bool inlineImg) {
    if (width > kMaxImageSamples || height > kMaxImageSamples) return;
    if (width < 1 || height < 1 || !colorMap) return;
    const int components = colorMap->getNumPixelComps();
    const int bits = colorMap->getBits();
    auto drop = [&] {
        if (inlineImg) {
            const int64_t rowBits = static_cast<int64_t>(width) * components * bits;
            skipInlineData(str, static_cast<int64_t>(height) * ((rowBits + 7) / 8));
        }
    };
    const auto placement = placeImage(state->getCTM(), bitmapWidth, bitmapHeight);
    if (!placement) return drop();

    const auto size = pixelBufferSize(width, height);
    if (!size) return drop();
    std::vector<uint8_t> pixels;
    try {
        pixels.assign(*size, 0);
    } catch (const std::bad_alloc &) {
        return drop();
    }

    ImageStream image(str, width, components, bits);
    image.reset();
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        const unsigned char *line = image.getLine();
        if (!line) break;
        uint8_t *out = pixels.data() +
                       rowBytes * static_cast<size_t>(bufferRow(row, height, placement->upright));
        for (int x = 0; x < width; ++x, out += 4) {
            const unsigned char *sample = line + static_cast<size_t>(x) * components;
            if (maskColors && colorKeyMatches(sample, components, maskColors)) {
                storeColorKeyPixel(out);
                continue;
            }
            GfxRGB rgb;
            colorMap->getRGB(sample, &rgb);
            storeSamplePixel(out, colToDbl(rgb.r), colToDbl(rgb.g), colToDbl(rgb.b));
        }
    }
    image.close();

    if (placement->mirrored) mirrorRows(pixels.data(), width, height);
    const DeviceRect &d = placement->dest;
    surface().putImage(0, &clipRegion, 32, 0, pixels.data(), width, height, d.x, d.y, d.width,
                       d.height, nullptr);
}

}  // namespace docmint
