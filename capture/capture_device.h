// The capture device: the rendering device through which every page of an open document is
// interpreted. It adds to the rendering device its own page start, which prepares the capture
// surface's canvas when the page is painted and remembers the page's pixel size, and the two image
// callbacks, which turn image masks and images into 32-bit pixel arrays with an upright row order
// and hand them to the surface's putImage. An image mask stored as a JPEG stream is written
// unchanged to a ".jpg" file instead (see capture/jpeg_export.h for where). An image stored as a
// plain JPEG and shown as it is stored keeps its JPEG bytes beside its picture item, for the
// conversion (model/picture_jpeg.h).
#pragma once

#include "capture/image_pixels.h"
#include "capture/picture_cache.h"
#include "capture/rendering_device.h"
#include "model/picture_jpeg.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace docmint {

class CaptureDevice : public RenderingDevice {
public:
    explicit CaptureDevice(std::string fileRootA);
    ~CaptureDevice() override;

    // Takes the page's pixel size (at most kMaxPageSide a side), prepares a white canvas of that
    // size in paint mode (none in record mode, nor for a page beyond the canvas bounds), sets the
    // bitmap size and runs the base page start (which records the page rectangle as the first
    // clip).
    void startPage(int pageNum, GfxState *state, XRef *xrefA) override;
    void drawImageMask(GfxState *state, Object *ref, Stream *str, int width, int height,
                       bool invert, bool interpolate, bool inlineImg) override;
    void drawImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                   GfxImageColorMap *colorMap, bool interpolate, const int *maskColors,
                   bool inlineImg) override;
    // An image with a soft mask (an alpha channel): drawn as drawImage draws it, except that a
    // pixel the mask leaves less than half opaque is transparent (the surface's pure white) and
    // any other is its colour over white at the mask's opacity. A mask larger than a picture may
    // be is left out, as the engine leaves out every soft mask by default.
    void drawSoftMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                             GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr,
                             int maskWidth, int maskHeight, GfxImageColorMap *maskColorMap,
                             bool maskInterpolate) override;

    // The soft mask of the graphics state is kept with the saved states: an image drawn under one
    // is not shown as its JPEG stands.
    void saveState(GfxState *state) override;
    void restoreState(GfxState *state) override;
    void setSoftMask(GfxState *state, const double *bbox, bool alpha, Function *transferFunc,
                     GfxColor *backdropColor) override;
    void clearSoftMask(GfxState *state) override;

    // Pictures reduced or left out for the bounds of image_pixels.h since the device was made
    // (each draw counts).
    int64_t reducedPictureCount() const { return reducedPictures_; }

    // The JPEG files this device has written (capture/jpeg_export.h), in order; each is listed
    // once however often its number's file was written.
    const std::vector<std::filesystem::path> &exportedJpegFiles() const { return exported_; }
    // Removes every JPEG file this device has written and forgets them. The converter calls it at
    // the end of each conversion: nothing reads the files.
    void removeExportedJpegFiles();

    // Prefix of the names of exported JPEG files.
    const std::string fileRoot;
    // Image masks stored as JPEG streams are exported to files.
    const bool dumpJpeg = true;
    // Number of the next exported file; counts over the device's whole life.
    int32_t imageNumber = 0;
    // The page being interpreted and its size in device pixels, set at the start of each page.
    int32_t pageNumber = 0;
    int32_t pagePixelWidth = 0;
    int32_t pagePixelHeight = 0;

private:
    // The opacity of each sample of a soft mask (0 to 255), rows top to bottom.
    struct Opacity {
        std::vector<uint8_t> values;
        int width = 0;
        int height = 0;
        // The opacity at image sample (x, y) of an image of the size given.
        uint8_t at(int x, int y, int imageWidth, int imageHeight) const;
    };
    void drawImagePixels(GfxState *state, Object *ref, Stream *str, int width, int height,
                         GfxImageColorMap *colorMap, const int *maskColors, bool inlineImg,
                         const Opacity *opacity);
    // Writes the undecoded bytes below the JPEG decoder to the next export file.
    void exportJpeg(Stream *str);
    // Pixels the next picture may take: what the page object has left in record mode, never more
    // than one picture may take.
    int64_t pictureAllowance() const;
    // Draws a cached picture, reduced further when the allowance is smaller; false when it is too
    // large for what is left (the draw is then dropped).
    bool drawCached(const CachedPicture &cached, const DeviceRect &dest, uint32_t color,
                    const JpegBytes &jpeg = nullptr);
    // Hands a picture to the surface and counts its pixels against the page's budget; in record
    // mode, `jpeg` (when given and within the page's budget) is kept with the picture item.
    void putPicture(const uint8_t *pixels, int width, int height, bool reduced,
                    const DeviceRect &dest, uint32_t color, const JpegBytes &jpeg = nullptr);
    // The stored bytes of an image that the PDF keeps as a plain JPEG: a DCT-coded stream of
    // 8-bit grey or RGB samples (device or ICC-based) whose JPEG frame agrees with the image
    // (baseline, extended or progressive Huffman coding, its size and component count), without
    // a Decode array other than the default, Mask or SMask, nor a colour transform the JPEG
    // would not tell. Null for any other image, for an inline image, and past the page's budget.
    JpegBytes plainJpeg(Stream *str, int width, int height, GfxImageColorMap *colorMap,
                        bool inlineImg) const;
    // Whether this draw shows an image as stored and whole: upright, neither turned, slanted nor
    // flipped (image_pixels.h), every pixel it covers inside the clip (and the page), at full
    // opacity, with normal blending and no soft mask.
    bool showsAsStored(GfxState *state) const;

    // Pixels of pictures the page object may still take (record mode).
    int64_t picturePixelsLeft_ = kPagePictureBudget;
    // Bytes of JPEGs the page object may still keep (record mode).
    int64_t jpegBytesLeft_ = kPageJpegBudget;
    // A soft mask applies now, and whether one applied in each saved state.
    bool softMask_ = false;
    std::vector<bool> savedSoftMasks_;
    PictureCache pictureCache_;
    std::vector<std::filesystem::path> exported_;
    int64_t exportedBytes_ = 0;  // bytes of the files written, against kMaxJpegExportBytes
    int64_t reducedPictures_ = 0;
};

// A device for one document. No display is needed here; the name is accepted and ignored.
std::unique_ptr<CaptureDevice> createCaptureDevice(const char *displayName, const char *fileRoot);

}  // namespace docmint
