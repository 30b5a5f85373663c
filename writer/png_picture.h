// Pictures as PNG: which bitmaps can be shown (uncompressed, 24 or 32 bits per pixel, rows within
// the data, sides PNG accepts) and their encoding, one row in memory at a time, straight to
// whatever takes the bytes. The capture makes no other bitmaps; others are left out, as bad page
// content is.
#pragma once

#include "writer/document_page.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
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

    // Encodes the bitmap as a PNG, top row first, handing the bytes to `sink` as they are made:
    // with a palette when it has at most 256 colours, else as RGBA, compressed harder when it
    // has few enough colours to be a drawing. The capture's pure white and its colour-key
    // cut-outs (red 250, green 255, blue 255) are transparent, every other pixel is opaque.
    // False when a row could not be read or the encoder failed; the bytes handed over by then
    // are no PNG.
    bool encode(const PictureBitmap &bitmap, const BitmapLayout &layout, const Sink &sink);

private:
    std::optional<std::vector<uint32_t>> coloursOf(const PictureBitmap &bitmap,
                                                   const BitmapLayout &layout);

    std::vector<uint8_t> fileRow_, pngRow_;  // kept between pictures
};

// Pictures encoded before they are written into the document (while the interchange file is
// still being written, or for a format that stores its pictures after its text): their bytes go to
// a file without a name in a folder given, and are found again by a key, where their data lies in
// the interchange file. Memory holds one entry per picture. When the file cannot be made or
// written, pictures are no longer kept and are encoded when they are written, as without this
// store.
class EncodedPictures {
public:
    explicit EncodedPictures(const std::filesystem::path &folder);
    ~EncodedPictures();
    EncodedPictures(const EncodedPictures &) = delete;
    EncodedPictures &operator=(const EncodedPictures &) = delete;

    // Keeps the bytes that `produce` hands to its sink under `key`; nothing is kept when it
    // returns false or they cannot be written. True when they are kept (or were before).
    bool keep(uint64_t key, const std::function<bool(const PngEncoder::Sink &)> &produce);
    // Encodes the bitmap and keeps its bytes under its offset; a bitmap that cannot be encoded is
    // not kept.
    void add(const PictureBitmap &bitmap, const BitmapLayout &layout);
    bool has(uint64_t key) const { return fd_ >= 0 && kept_.count(key) != 0; }
    bool has(const PictureBitmap &bitmap) const { return has(bitmap.offset()); }
    // Hands the kept bytes to `sink` as they were made: nothing when none are kept (nothing was
    // handed over), false when they could not be read back whole.
    std::optional<bool> write(uint64_t key, const PngEncoder::Sink &sink);
    std::optional<bool> write(const PictureBitmap &bitmap, const PngEncoder::Sink &sink) {
        return write(bitmap.offset(), sink);
    }

private:
    struct Kept {
        uint64_t at = 0;
        uint64_t length = 0;
    };
    int fd_ = -1;
    uint64_t size_ = 0;
    std::unordered_map<uint64_t, Kept> kept_;  // by the bitmap's offset in the interchange file
    PngEncoder encoder_;
    std::vector<uint8_t> pending_;  // bytes not yet in the file
};

// The pictures of one page encoded in their order, with a second thread that encodes the next
// picture into memory while the calling thread encodes one straight to its sink. Every picture
// gets the bytes it would get alone, so the output does not depend on which thread made them.
// The second thread holds one encoded picture at most, and takes none whose rows exceed
// kMaxAheadPictureBytes; those the calling thread encodes as it comes to them.
class PagePictureEncoder {
public:
    struct Job {
        const PictureBitmap *bitmap;
        BitmapLayout layout;
    };

    // Without `secondThread` every picture is encoded on the calling thread.
    explicit PagePictureEncoder(bool secondThread) : secondThread_(secondThread) {}
    ~PagePictureEncoder() { end(); }
    PagePictureEncoder(const PagePictureEncoder &) = delete;
    PagePictureEncoder &operator=(const PagePictureEncoder &) = delete;

    // The page's pictures, in the order they are written; the bitmaps must stay readable until
    // end(). A second thread starts when there are two pictures or more.
    void begin(std::vector<Job> jobs);
    // Picture `index` (every index in turn, from 0) to `sink`; the result is encode()'s.
    bool write(size_t index, const PngEncoder::Sink &sink);
    // Stops taking pictures ahead and waits for the one under way. The page's pictures not
    // written by then are dropped.
    void end();

private:
    bool takesAhead(size_t index) const;
    void runAhead();

    const bool secondThread_;
    std::vector<Job> jobs_;
    PngEncoder encoder_;  // the calling thread's
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    size_t next_ = 0;               // the first picture neither thread has taken
    std::vector<bool> ahead_;       // taken by the second thread
    std::optional<size_t> ready_;   // the picture in `encoded_`
    std::vector<uint8_t> encoded_;  // its bytes
    bool encodedWhole_ = false;     // encode()'s result for it
    bool ending_ = false;
};

}  // namespace docmint
