#include "capture/capture_device.h"

#include "capture/engine_errors.h"
#include "capture/image_pixels.h"
#include "capture/jpeg_export.h"
#include "model/jpeg_frame.h"
#include "model/region.h"

#include <poppler/Dict.h>
#include <poppler/GfxState.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <new>
#include <vector>

#include <unistd.h>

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
    picturePixelsLeft_ = kPagePictureBudget;
    jpegBytesLeft_ = kPageJpegBudget;
    pictureCache_.clear();
    startPageBase();
}

namespace {

// The bytes a stream takes in the file (its base stream), 0 when unknown.
int64_t storedBytes(Stream *str) {
    BaseStream *base = str != nullptr ? str->getBaseStream() : nullptr;
    return base != nullptr ? static_cast<int64_t>(base->getLength()) : 0;
}

// Reads up to `count` bytes of a stream row while the stream's allowance lasts; returns the
// bytes read.
size_t readRow(Stream *str, uint8_t *row, size_t count, int64_t &allowanceLeft) {
    const auto wanted = static_cast<int>(
        std::min<int64_t>(static_cast<int64_t>(count), std::max<int64_t>(allowanceLeft, 0)));
    const int got = wanted > 0 ? std::max(0, str->doGetChars(wanted, row)) : 0;
    allowanceLeft -= got;
    return static_cast<size_t>(got);
}

std::optional<PictureKey> pictureKey(const Object *ref) {
    if (ref == nullptr || !ref->isRef()) return std::nullopt;  // inline images are never shared
    PictureKey key;
    key.objectNumber = ref->getRef().num;
    key.generation = ref->getRef().gen;
    return key;
}

}  // namespace

int64_t CaptureDevice::pictureAllowance() const {
    if (surface().currentPageObject() == nullptr) return kMaxPicturePixels;
    return std::min(picturePixelsLeft_, kMaxPicturePixels);
}

void CaptureDevice::putPicture(const uint8_t *pixels, int width, int height, bool reduced,
                               const DeviceRect &dest, uint32_t color, const JpegBytes &jpeg) {
    if (reduced) ++reducedPictures_;
    PageObject *page = surface().currentPageObject();
    if (page != nullptr) picturePixelsLeft_ -= int64_t{width} * height;
    const int32_t itemsBefore = page != nullptr ? page->itemCount : 0;
    surface().putImage(0, &clipRegion, 32, color, pixels, width, height, dest.x, dest.y, dest.width,
                       dest.height, nullptr);
    // The picture the surface recorded, if it did, is the page's last item.
    if (page == nullptr || !jpeg || page->itemCount <= itemsBefore) return;
    const PageItem *item = page->items[page->itemCount - 1];
    const auto size = static_cast<int64_t>(jpeg->size());
    if (item->kind != ITEM_PICTURE || size > jpegBytesLeft_) return;
    if (notePictureJpeg(page, item->picture, jpeg)) jpegBytesLeft_ -= size;
}

bool CaptureDevice::drawCached(const CachedPicture &cached, const DeviceRect &dest, uint32_t color,
                               const JpegBytes &jpeg) {
    const auto kept = reduceToFit(cached.width, cached.height, pictureAllowance());
    if (!kept) return false;
    if (kept->step == 1) {
        putPicture(cached.pixels->data(), cached.width, cached.height, cached.reduced, dest, color,
                   jpeg);
        return true;
    }
    const std::vector<uint8_t> pixels =
        subsamplePixels(cached.pixels->data(), cached.width, cached.height, *kept);
    if (pixels.empty()) return false;
    putPicture(pixels.data(), kept->width, kept->height, true, dest, color, jpeg);
    return true;
}

// ---- Pictures kept as their JPEG bytes ---------------------------------------------------------

namespace {

// Whether an image's Decode array (null: none) maps every component as it stands, [0 1] each.
bool identityDecode(const Object &decode, int components) {
    if (decode.isNull()) return true;
    if (!decode.isArray() || decode.arrayGetLength() != 2 * components) return false;
    for (int i = 0; i < 2 * components; ++i) {
        const Object value = decode.arrayGet(i);
        if (!value.isNum() || value.getNum() != (i % 2 == 0 ? 0.0 : 1.0)) return false;
    }
    return true;
}

// Whether decode parameters (a dictionary, or an array of them for a chain of filters) ask for
// the colours not to be transformed: a JPEG reader would transform three components all the same.
bool suppressesColorTransform(const Object &parameters) {
    auto suppresses = [](const Object &dict) {
        if (!dict.isDict()) return false;
        const Object transform = dict.dictLookup("ColorTransform");
        return transform.isInt() && transform.getInt() == 0;
    };
    if (!parameters.isArray()) return suppresses(parameters);
    for (int i = 0; i < parameters.arrayGetLength(); ++i)
        if (suppresses(parameters.arrayGet(i))) return true;
    return false;
}

}  // namespace

JpegBytes CaptureDevice::plainJpeg(Stream *str, int width, int height, GfxImageColorMap *colorMap,
                                   bool inlineImg) const {
    if (inlineImg || str == nullptr || str->getKind() != strDCT || colorMap == nullptr ||
        surface().currentPageObject() == nullptr) {
        return nullptr;
    }
    const int components = colorMap->getNumPixelComps();
    const GfxColorSpaceMode mode = colorMap->getColorSpace()->getMode();
    const bool plainSpace = (mode == csDeviceGray && components == 1) ||
                            (mode == csDeviceRGB && components == 3) ||
                            (mode == csICCBased && (components == 1 || components == 3));
    if (!plainSpace || colorMap->getBits() != 8) return nullptr;
    Dict *dict = str->getDict();
    if (dict == nullptr || !dict->lookup("Mask").isNull() || !dict->lookup("SMask").isNull() ||
        !identityDecode(dict->lookup("Decode"), components) ||
        suppressesColorTransform(dict->lookup("DecodeParms"))) {
        return nullptr;
    }

    // The bytes below the JPEG decoder are the JPEG file as stored (after any outer filters),
    // bounded as any decoded stream is, and by what the page may still keep.
    Stream *raw = str->getNextStream();
    if (raw == nullptr) return nullptr;
    const int64_t most =
        std::min({streamAllowance(storedBytes(raw)), jpegBytesLeft_, int64_t{UINT32_MAX}});
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    try {
        raw->reset();
        unsigned char buffer[kChunk];
        int n;
        while ((n = raw->doGetChars(kChunk, buffer)) > 0) {
            if (static_cast<int64_t>(bytes->size()) + n > most) {
                bytes.reset();
                break;
            }
            bytes->insert(bytes->end(), buffer, buffer + n);
        }
    } catch (const std::bad_alloc &) {
        bytes.reset();
    }
    raw->close();
    if (!bytes) return nullptr;
    // The JPEG must describe the image the PDF draws, and be one every reader decodes.
    const std::optional<JpegFrame> frame = findJpegFrame(*bytes);
    if (!frame || !frame->huffman() || frame->precision != 8 || frame->components != components ||
        frame->width != width || frame->height != height) {
        return nullptr;
    }
    return bytes;
}

bool CaptureDevice::showsAsStored(GfxState *state) const {
    if (softMask_ || state->getBlendMode() != gfxBlendNormal || state->getFillOpacity() != 1.0)
        return false;
    const double *ctm = state->getCTM();
    if (!drawnAsStored(ctm)) return false;
    const PixelRect covered = coveredPixels(ctm);
    constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
    constexpr int64_t kLeast = std::numeric_limits<int32_t>::min();
    if (covered.left < kLeast || covered.top < kLeast || covered.right > kMost ||
        covered.bottom > kMost) {
        return false;
    }
    // The clip region never reaches beyond the page, so this holds the page's edges too.
    return clipRegion.containsRect(
        RegionRect{static_cast<int32_t>(covered.left), static_cast<int32_t>(covered.top),
                   static_cast<int32_t>(covered.right), static_cast<int32_t>(covered.bottom)});
}

void CaptureDevice::saveState(GfxState *state) {
    savedSoftMasks_.push_back(softMask_);
    RenderingDevice::saveState(state);
}

void CaptureDevice::restoreState(GfxState *state) {
    if (!savedSoftMasks_.empty()) {
        softMask_ = savedSoftMasks_.back();
        savedSoftMasks_.pop_back();
    }
    RenderingDevice::restoreState(state);
}

void CaptureDevice::setSoftMask(GfxState * /*state*/, const double * /*bbox*/, bool /*alpha*/,
                                Function * /*transferFunc*/, GfxColor * /*backdropColor*/) {
    softMask_ = true;
}

void CaptureDevice::clearSoftMask(GfxState * /*state*/) { softMask_ = false; }

void CaptureDevice::drawImageMask(GfxState *state, Object *ref, Stream *str, int width, int height,
                                  bool invert, bool /*interpolate*/, bool inlineImg) {
    auto drop = [&] {
        if (inlineImg) skipInlineData(str, maskDataBytes(width, height));
    };
    if (width < 1 || height < 1 || !spendWork()) return drop();
    const auto placement = placeImageMask(state->getCTM(), bitmapWidth, bitmapHeight);
    if (!placement) return drop();

    GfxRGB rgb;
    state->getFillRGB(&rgb);
    const DmColor color = imageMaskColor(colToDbl(rgb.r), colToDbl(rgb.g), colToDbl(rgb.b));

    if (dumpJpeg && str->getKind() == strDCT) return exportJpeg(str);

    std::optional<PictureKey> key = pictureKey(ref);
    if (key) {
        key->mask = true;
        key->color = color;
        key->invert = invert;
        key->width = width;
        key->height = height;
        key->upright = placement->upright;
        key->rotated = placement->rotated;
        if (const CachedPicture *cached = pictureCache_.find(*key)) {
            if (!drawCached(*cached, placement->dest, color)) ++reducedPictures_;
            return;
        }
    }

    const auto kept = reduceToFit(width, height, pictureAllowance());
    if (!kept) {
        ++reducedPictures_;
        return drop();
    }
    PictureRows rows;
    rows.kept = *kept;  // rows never read paint nothing: the padding stays white
    const size_t rowBytes = maskStreamStride(width);
    std::vector<uint8_t> line;
    try {
        line.resize(rowBytes);
        rows.rows.reserve(static_cast<size_t>(kept->pixels()) * 4);
    } catch (const std::bad_alloc &) {
        return drop();
    }

    // A set bit always paints: the stream's bits are complemented unless the mask is inverted.
    int64_t allowanceLeft = streamAllowance(storedBytes(str));
    str->reset();
    for (int row = 0; row < height; ++row) {
        const size_t got = readRow(str, line.data(), rowBytes, allowanceLeft);
        if (got == 0) {
            rows.ended = true;
            break;
        }
        rows.deliveredSamples += std::min<int64_t>(width, static_cast<int64_t>(got) * 8);
        if (row % kept->step == 0) {
            uint8_t *out = rows.appendRow();
            if (out == nullptr) break;
            maskRowPixels(line.data(), got, invert, *kept, color, out);
        }
        if (got < rowBytes) {  // the stream ended inside the row: the rest paints nothing
            rows.ended = row + 1 < height;
            break;
        }
    }
    str->close();
    line = {};

    Picture picture = assemblePicture(rows, placement->upright, false);
    rows = {};
    if (picture.pixels.empty()) return;
    if (placement->rotated) {
        std::vector<uint8_t> turned =
            rotatePixels(picture.pixels.data(), picture.width, picture.height);
        if (!turned.empty()) {
            picture.pixels = std::move(turned);
            std::swap(picture.width, picture.height);
        }
    }
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(picture.pixels));
    putPicture(shared->data(), picture.width, picture.height, picture.reduced, placement->dest,
               color);
    if (key)
        pictureCache_.add(*key, {shared, picture.width, picture.height, picture.reduced, nullptr});
}

void CaptureDevice::exportJpeg(Stream *str) {
    const int number = imageNumber++;
    const auto cannotOpen = [&] {
        raiseEngineDiagnostic("Couldn't open image file '" + jpegFileName(fileRoot, number) + "'");
    };
    // Past the document's bounds a mask is skipped as one whose file cannot be opened.
    if (number >= kMaxJpegExportFiles || exportedBytes_ >= kMaxJpegExportBytes) return cannotOpen();
    JpegFile file(fileRoot, number);
    if (!file.isOpen()) return cannotOpen();
    const bool added =
        std::find(exported_.begin(), exported_.end(), file.path()) == exported_.end();
    if (added) exported_.push_back(file.path());
    // The bytes below the JPEG decoder are the JPEG file as stored (after any outer filters),
    // bounded as any decoded stream is, and by what the document may still export.
    Stream *raw = str->getNextStream();
    if (!raw) return;
    int64_t allowanceLeft = streamAllowance(storedBytes(raw));
    raw->reset();
    unsigned char buffer[kChunk];
    size_t n;
    while ((n = readRow(raw, buffer, kChunk, allowanceLeft)) > 0) {
        if (exportedBytes_ + static_cast<int64_t>(n) > kMaxJpegExportBytes) {
            exportedBytes_ = kMaxJpegExportBytes;  // nothing more is exported
            file.discard();
            if (added) exported_.pop_back();
            cannotOpen();
            break;
        }
        exportedBytes_ += static_cast<int64_t>(n);
        if (!file.write(buffer, n)) break;
    }
    raw->close();
}

void CaptureDevice::removeExportedJpegFiles() {
    for (const std::filesystem::path &path : exported_) ::unlink(path.c_str());
    exported_.clear();
}

uint8_t CaptureDevice::Opacity::at(int x, int y, int imageWidth, int imageHeight) const {
    const auto mx = static_cast<size_t>(int64_t{x} * width / imageWidth);
    const auto my = static_cast<size_t>(int64_t{y} * height / imageHeight);
    return values[my * static_cast<size_t>(width) + mx];
}

void CaptureDevice::drawImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                              GfxImageColorMap *colorMap, bool /*interpolate*/,
                              const int *maskColors, bool inlineImg) {
    drawImagePixels(state, ref, str, width, height, colorMap, maskColors, inlineImg, nullptr);
}

void CaptureDevice::drawSoftMaskedImage(GfxState *state, Object *ref, Stream *str, int width,
                                        int height, GfxImageColorMap *colorMap,
                                        bool /*interpolate*/, Stream *maskStr, int maskWidth,
                                        int maskHeight, GfxImageColorMap *maskColorMap,
                                        bool /*maskInterpolate*/) {
    Opacity opacity;
    const bool usable = maskStr != nullptr && maskColorMap != nullptr && maskColorMap->isOk() &&
                        maskWidth >= 1 && maskHeight >= 1 && maskWidth <= kMaxImageSamples &&
                        maskHeight <= kMaxImageSamples &&
                        int64_t{maskWidth} * maskHeight <= kMaxPicturePixels;
    if (usable) {
        try {
            opacity.values.assign(static_cast<size_t>(maskWidth) * maskHeight, 255);
        } catch (const std::bad_alloc &) {
            opacity.values.clear();
        }
    }
    if (!opacity.values.empty()) {
        opacity.width = maskWidth;
        opacity.height = maskHeight;
        const int components = maskColorMap->getNumPixelComps();
        ImageStream samples(maskStr, maskWidth, components, maskColorMap->getBits());
        samples.reset();
        // A mask that ends early leaves the rest opaque.
        for (int y = 0; y < maskHeight; ++y) {
            const unsigned char *line = samples.getLine();
            if (line == nullptr) break;
            for (int x = 0; x < maskWidth; ++x, line += components) {
                GfxGray gray;
                maskColorMap->getGray(line, &gray);
                opacity.values[static_cast<size_t>(y) * maskWidth + x] = colToByte(gray);
            }
        }
        samples.close();
    }
    drawImagePixels(state, ref, str, width, height, colorMap, nullptr, false,
                    opacity.values.empty() ? nullptr : &opacity);
}

void CaptureDevice::drawImagePixels(GfxState *state, Object *ref, Stream *str, int width,
                                    int height, GfxImageColorMap *colorMap, const int *maskColors,
                                    bool inlineImg, const Opacity *opacity) {
    if (width > kMaxImageSamples || height > kMaxImageSamples) return;
    if (width < 1 || height < 1 || !colorMap) return;
    const int components = colorMap->getNumPixelComps();
    const int bits = colorMap->getBits();
    const int64_t rowBits = static_cast<int64_t>(width) * components * bits;
    const size_t rowBytes = static_cast<size_t>((rowBits + 7) / 8);
    auto drop = [&] {
        if (inlineImg) skipInlineData(str, static_cast<int64_t>(height) * (rowBits + 7) / 8);
    };
    if (components < 1 || components > gfxColorMaxComps || bits < 1 || bits > 16 || !spendWork())
        return drop();
    const auto placement = placeImage(state->getCTM(), bitmapWidth, bitmapHeight);
    if (!placement) return drop();

    // Only a draw without mask may keep the image's JPEG bytes.
    const bool asStored = surface().currentPageObject() != nullptr && opacity == nullptr &&
                          maskColors == nullptr && showsAsStored(state);
    // A masked draw is not shared: the same image may be drawn with another mask or none.
    std::optional<PictureKey> key = opacity != nullptr ? std::nullopt : pictureKey(ref);
    if (key) {
        key->width = width;
        key->height = height;
        key->upright = placement->upright;
        key->mirrored = placement->mirrored;
        if (const CachedPicture *cached = pictureCache_.find(*key)) {
            if (!drawCached(*cached, placement->dest, 0, asStored ? cached->jpeg : nullptr))
                ++reducedPictures_;
            return;
        }
    }
    // Read for a draw that shows them, and for the cache, whose later draws may.
    const JpegBytes jpeg = (asStored || (key && maskColors == nullptr))
                               ? plainJpeg(str, width, height, colorMap, inlineImg)
                               : nullptr;

    const auto kept = reduceToFit(width, height, pictureAllowance());
    if (!kept) {
        ++reducedPictures_;
        return drop();
    }
    // Each kept sample becomes one pixel: its colour, or the colour-key pixel; with a soft mask,
    // the transparent white or its colour over white at its opacity (`alpha`, 0 to 255).
    auto storePixel = [&](const uint8_t *sample, uint8_t *out, int alpha = 255) {
        if (maskColors && colorKeyMatches(sample, components, maskColors)) {
            storeColorKeyPixel(out);
            return;
        }
        if (2 * alpha < 255) {
            storeTransparentPixel(out);
            return;
        }
        GfxRGB rgb;
        colorMap->getRGB(sample, &rgb);
        const double a = alpha / 255.0;
        storeSamplePixel(out, colToDbl(rgb.r) * a + 1 - a, colToDbl(rgb.g) * a + 1 - a,
                         colToDbl(rgb.b) * a + 1 - a);
    };
    // Photographs are millions of samples of a few kinds of colour map, so where a sample's pixel
    // follows from a table it is made once per image, from the same conversion: the whole pixel
    // of each value of a single component, or the byte of each value of each component of device
    // RGB (whose components convert each on its own). Other maps are asked sample by sample.
    const bool singleTable = components == 1 && bits <= 8;
    const bool rgbTables = components == 3 && (bits == 8 || bits == 16) &&
                           colorMap->getColorSpace()->getMode() == csDeviceRGB;
    std::array<std::array<uint8_t, 4>, 256> singlePixels{};
    std::array<std::array<uint8_t, 256>, 3> rgbBytes{};
    if (singleTable) {
        for (int v = 0; v < (1 << bits); ++v) {
            const uint8_t value = static_cast<uint8_t>(v);
            GfxRGB rgb;
            colorMap->getRGB(&value, &rgb);
            storeSamplePixel(singlePixels[v].data(), colToDbl(rgb.r), colToDbl(rgb.g),
                             colToDbl(rgb.b));
        }
    } else if (rgbTables) {
        for (int c = 0; c < 3; ++c) {
            for (int v = 0; v < 256; ++v) {
                uint8_t sample[3] = {0, 0, 0};
                sample[c] = static_cast<uint8_t>(v);
                GfxRGB rgb;
                colorMap->getRGB(sample, &rgb);
                const GfxColorComp part = c == 0 ? rgb.r : c == 1 ? rgb.g : rgb.b;
                rgbBytes[c][v] = sampleComponentByte(colToDbl(part));
            }
        }
    }
    auto storeRow = [&](const uint8_t *line, uint8_t *out, int row) {
        std::array<uint8_t, gfxColorMaxComps> sample{};
        for (int i = 0; i < kept->width; ++i, out += 4) {
            const uint8_t *at = sample.data();
            if (bits == 8) {
                at = line + static_cast<size_t>(i) * kept->step * components;
            } else {
                unpackSample(line, i * kept->step, components, bits, sample.data());
            }
            const int alpha =
                opacity != nullptr ? opacity->at(i * kept->step, row, width, height) : 255;
            if (alpha < 255) {
                storePixel(at, out, alpha);
            } else if (maskColors && colorKeyMatches(at, components, maskColors)) {
                storeColorKeyPixel(out);
            } else if (singleTable) {
                std::memcpy(out, singlePixels[at[0]].data(), 4);
            } else if (rgbTables) {
                storeSampleBytes(out, rgbBytes[0][at[0]], rgbBytes[1][at[1]], rgbBytes[2][at[2]]);
            } else {
                storePixel(at, out);
            }
        }
    };
    PictureRows rows;
    rows.kept = *kept;
    std::vector<uint8_t> line;
    try {
        line.resize(rowBytes);
        rows.rows.reserve(static_cast<size_t>(kept->pixels()) * 4);
    } catch (const std::bad_alloc &) {
        return drop();
    }
    // Rows the stream does not give are read as all ones, as the engine pads them.
    std::array<uint8_t, gfxColorMaxComps> sample{};
    sample.fill(bits >= 8 ? 0xFF : static_cast<uint8_t>((1 << bits) - 1));
    storePixel(sample.data(), rows.padding.data());

    int64_t allowanceLeft = streamAllowance(storedBytes(str));
    str->reset();
    for (int row = 0; row < height; ++row) {
        const size_t got = readRow(str, line.data(), rowBytes, allowanceLeft);
        if (got == 0) {
            rows.ended = true;
            break;
        }
        rows.deliveredSamples +=
            std::min<int64_t>(width, static_cast<int64_t>(got) * 8 / (int64_t{components} * bits));
        std::fill(line.begin() + static_cast<std::ptrdiff_t>(got), line.end(), 0xFF);
        if (row % kept->step == 0) {
            uint8_t *out = rows.appendRow();
            if (out == nullptr) break;
            storeRow(line.data(), out, row);
        }
        if (got < rowBytes) {
            rows.ended = row + 1 < height;
            break;
        }
    }
    str->close();
    line = {};

    Picture picture = assemblePicture(rows, placement->upright, placement->mirrored);
    rows = {};
    if (picture.pixels.empty()) return;
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(picture.pixels));
    putPicture(shared->data(), picture.width, picture.height, picture.reduced, placement->dest, 0,
               asStored ? jpeg : nullptr);
    if (key)
        pictureCache_.add(*key, {shared, picture.width, picture.height, picture.reduced, jpeg});
}

}  // namespace docmint
