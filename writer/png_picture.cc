#include "writer/png_picture.h"

#include "model/whole_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace docmint {

namespace {

// libpng refuses picture sides above a million pixels.
constexpr int32_t kMaxPictureSide = 1000000;
// How the rows are compressed, chosen for speed: every row filtered by its left neighbour (no
// trial of the five filters per row), and runs of equal bytes with Huffman codes (no search for
// repeated strings). On photographs this takes a quarter of the time of level 3 with adaptive
// filters and gives a document about 7% smaller; flat areas still shrink to runs.
constexpr int kPngCompressionLevel = 1;
// A picture of at most this many colours (drawings, charts, panels) is written with a palette of
// them, and its rows compressed with the search for repeated strings, which shrinks the flat areas
// and the repeated edges of a drawing to a fraction of their size as runs.
constexpr size_t kMaxPaletteColours = 256;
constexpr int kDrawingCompressionLevel = 6;
// A picture of more colours but at most this many is still a drawing, whose smoothed edges add
// their shades: its rows are compressed the same way, as RGBA. A photograph has more colours within
// its first rows, and is compressed for speed.
constexpr size_t kMaxDrawingColours = 4096;
// Bytes of an encoded picture gathered before they go to the file that keeps it.
constexpr size_t kKeepChunk = size_t{1} << 20;
// Pictures whose rows take more than this are not encoded ahead into memory (bytes).
constexpr uint64_t kMaxAheadPictureBytes = uint64_t{16} << 20;

struct PngJob {
    const PictureBitmap *bitmap;
    const BitmapLayout *layout;
    const PngEncoder::Sink *sink;
    uint8_t *fileRow;
    uint8_t *pngRow;
    const std::vector<uint32_t> *palette;  // sorted colours 0xRRGGBB, or null for RGBA
    bool drawing;                          // compressed as a drawing
};

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}
void pngWrite(png_structp png, png_bytep data, size_t size) {
    (*static_cast<PngJob *>(png_get_io_ptr(png))->sink)(data, size);
}
void pngFlush(png_structp) {}

// The capture marks the pixels that are to show what lies below: pure white (a sample that was
// white in the PDF comes with blue 250 instead) and the cut-outs of a colour-key mask.
constexpr uint8_t kKeyRed = 250;

bool isTransparent(uint8_t red, uint8_t green, uint8_t blue) {
    return green == 0xFF && blue == 0xFF && (red == 0xFF || red == kKeyRed);
}

// Holds no object with a destructor, since libpng leaves by longjmp on errors.
bool encodeRows(PngJob &job) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const BitmapLayout &layout = *job.layout;
    const std::vector<uint32_t> *palette = job.palette;
    png_set_write_fn(png, &job, pngWrite, pngFlush);
    if (palette != nullptr) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, kDrawingCompressionLevel);
    } else if (job.drawing) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_level(png, kDrawingCompressionLevel);
    } else {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_strategy(png, Z_RLE);
        png_set_compression_level(png, kPngCompressionLevel);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height), 8,
                 palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette != nullptr) {
        png_color colours[kMaxPaletteColours];
        png_byte alpha[kMaxPaletteColours];
        for (size_t k = 0; k < palette->size(); ++k) {
            const uint32_t c = (*palette)[k];
            colours[k] = {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                          static_cast<png_byte>(c)};
            alpha[k] = isTransparent(colours[k].red, colours[k].green, colours[k].blue) ? 0 : 0xFF;
        }
        const int count = static_cast<int>(palette->size());
        png_set_PLTE(png, info, colours, count);
        png_set_tRNS(png, info, alpha, count, nullptr);
    }
    png_write_info(png, info);
    for (int32_t r = 0; r < layout.height; ++r) {
        int64_t stored = layout.bottomUp ? layout.height - 1 - r : r;
        uint64_t offset = layout.rowsOffset + static_cast<uint64_t>(stored) * layout.rowSize;
        if (!job.bitmap->read(offset, job.fileRow, layout.rowSize)) png_error(png, "read");
        const uint8_t *in = job.fileRow;
        uint8_t *o = job.pngRow;
        if (palette != nullptr) {
            for (int32_t x = 0; x < layout.width; ++x, in += layout.bytesPerPixel) {
                const uint32_t c = uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
                *o++ = static_cast<uint8_t>(std::lower_bound(palette->begin(), palette->end(), c) -
                                            palette->begin());
            }
        } else {
            for (int32_t x = 0; x < layout.width; ++x, in += layout.bytesPerPixel, o += 4) {
                o[0] = in[2];  // stored blue, green, red
                o[1] = in[1];
                o[2] = in[0];
                o[3] = isTransparent(in[2], in[1], in[0]) ? 0 : 0xFF;
            }
        }
        png_write_row(png, job.pngRow);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::optional<BitmapLayout> showableBitmap(const PictureBitmap &bitmap) {
    const std::optional<DmBitmapInfoHeader> &h = bitmap.header();
    if (!h) return std::nullopt;
    const int32_t width = h->width;
    const int32_t height = h->height;
    const unsigned bits = h->bitCount;
    if (h->size != kBitmapInfoHeaderSize || h->compression != 0 || (bits != 24 && bits != 32))
        return std::nullopt;
    if (width <= 0 || height == 0 || height < -kMaxPictureSide || height > kMaxPictureSide ||
        width > kMaxPictureSide) {
        return std::nullopt;
    }
    BitmapLayout layout;
    layout.width = width;
    layout.height = height < 0 ? -height : height;
    layout.bottomUp = height > 0;
    layout.bytesPerPixel = static_cast<int>(bits / 8);
    layout.rowSize = static_cast<size_t>(packedRowBytes(bits, width));
    layout.rowsOffset = kBitmapInfoHeaderSize;
    if (layout.rowSize * static_cast<uint64_t>(layout.height) >
        bitmap.length() - kBitmapInfoHeaderSize) {
        return std::nullopt;
    }
    return layout;
}

// The bitmap's colours (0xRRGGBB, sorted) when it has at most kMaxDrawingColours of them; the
// scan ends at the first colour beyond, which a photograph reaches within its first rows.
std::optional<std::vector<uint32_t>> PngEncoder::coloursOf(const PictureBitmap &bitmap,
                                                           const BitmapLayout &layout) {
    std::vector<uint32_t> colours;
    uint32_t last = 0;
    bool any = false;
    for (int32_t r = 0; r < layout.height; ++r) {
        const uint64_t offset = layout.rowsOffset + static_cast<uint64_t>(r) * layout.rowSize;
        if (!bitmap.read(offset, fileRow_.data(), layout.rowSize)) return std::nullopt;
        const uint8_t *in = fileRow_.data();
        for (int32_t x = 0; x < layout.width; ++x, in += layout.bytesPerPixel) {
            const uint32_t c = uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
            if (any && c == last) continue;  // runs of one colour are the rule
            any = true;
            last = c;
            auto at = std::lower_bound(colours.begin(), colours.end(), c);
            if (at != colours.end() && *at == c) continue;
            if (colours.size() == kMaxDrawingColours) return std::nullopt;
            colours.insert(at, c);
        }
    }
    return colours;
}

bool PngEncoder::encode(const PictureBitmap &bitmap, const BitmapLayout &layout, const Sink &sink) {
    fileRow_.resize(layout.rowSize);
    pngRow_.resize(static_cast<size_t>(layout.width) * 4);
    const std::optional<std::vector<uint32_t>> colours = coloursOf(bitmap, layout);
    const bool palette = colours && !colours->empty() && colours->size() <= kMaxPaletteColours;
    PngJob job{&bitmap,
               &layout,
               &sink,
               fileRow_.data(),
               pngRow_.data(),
               palette ? &*colours : nullptr,
               colours.has_value()};
    return encodeRows(job);
}

EncodedPictures::EncodedPictures(const std::filesystem::path &folder)
    : fd_(openNamelessFile(folder)) {}

EncodedPictures::~EncodedPictures() {
    if (fd_ >= 0) ::close(fd_);
}

void EncodedPictures::add(const PictureBitmap &bitmap, const BitmapLayout &layout) {
    keep(bitmap.offset(),
         [&](const PngEncoder::Sink &sink) { return encoder_.encode(bitmap, layout, sink); });
}

bool EncodedPictures::keep(uint64_t key,
                           const std::function<bool(const PngEncoder::Sink &)> &produce) {
    if (fd_ < 0) return false;
    if (kept_.count(key)) return true;
    const uint64_t start = size_;
    bool written = true;
    pending_.clear();
    const bool encoded = produce([&](const uint8_t *data, size_t size) {
        if (!written) return;  // the rest of the picture is not kept either
        pending_.insert(pending_.end(), data, data + size);
        if (pending_.size() < kKeepChunk) return;
        written = writeWholeAt(fd_, size_, pending_.data(), pending_.size());
        size_ += pending_.size();
        pending_.clear();
    });
    if (written && !pending_.empty()) {
        written = writeWholeAt(fd_, size_, pending_.data(), pending_.size());
        size_ += pending_.size();
    }
    pending_.clear();
    if (!written) {
        ::close(fd_);  // a full disk: nothing more is kept, and what was kept cannot be trusted
        fd_ = -1;
        kept_.clear();
        return false;
    }
    if (!encoded) return false;
    kept_[key] = {start, size_ - start};
    return true;
}

std::optional<bool> EncodedPictures::write(uint64_t key, const PngEncoder::Sink &sink) {
    const auto found = kept_.find(key);
    if (fd_ < 0 || found == kept_.end()) return std::nullopt;
    pending_.resize(kKeepChunk);
    for (uint64_t done = 0; done < found->second.length;) {
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(kKeepChunk, found->second.length - done));
        if (!readWholeAt(fd_, found->second.at + done, pending_.data(), want)) return false;
        sink(pending_.data(), want);
        done += want;
    }
    return true;
}

void PagePictureEncoder::begin(std::vector<Job> jobs) {
    end();
    jobs_ = std::move(jobs);
    next_ = 0;
    ahead_.assign(jobs_.size(), false);
    ready_.reset();
    ending_ = false;
    if (secondThread_ && jobs_.size() >= 2) thread_ = std::thread([this] { runAhead(); });
}

bool PagePictureEncoder::takesAhead(size_t index) const {
    const BitmapLayout &layout = jobs_[index].layout;
    return layout.rowSize * static_cast<uint64_t>(layout.height) <= kMaxAheadPictureBytes;
}

void PagePictureEncoder::runAhead() {
    PngEncoder encoder;
    std::vector<uint8_t> bytes;
    for (;;) {
        size_t index;
        {
            std::unique_lock<std::mutex> hold(lock_);
            // One picture held at most; a picture too large to hold is left to the caller, and
            // the ones after it wait until the caller has taken it.
            changed_.wait(hold, [this] {
                return ending_ || next_ >= jobs_.size() || (!ready_ && takesAhead(next_));
            });
            if (ending_ || next_ >= jobs_.size()) return;
            index = next_++;
            ahead_[index] = true;
        }
        bytes.clear();
        const bool whole = encoder.encode(*jobs_[index].bitmap, jobs_[index].layout,
                                          [&bytes](const uint8_t *data, size_t size) {
                                              bytes.insert(bytes.end(), data, data + size);
                                          });
        std::lock_guard<std::mutex> hold(lock_);
        ready_ = index;
        encoded_.swap(bytes);
        encodedWhole_ = whole;
        changed_.notify_all();
    }
}

bool PagePictureEncoder::write(size_t index, const PngEncoder::Sink &sink) {
    if (index >= jobs_.size()) return false;
    std::unique_lock<std::mutex> hold(lock_);
    if (!ahead_[index]) {
        // Not taken ahead: the pictures before it are written, so it is the next one.
        next_ = index + 1;
        hold.unlock();
        changed_.notify_all();
        return encoder_.encode(*jobs_[index].bitmap, jobs_[index].layout, sink);
    }
    changed_.wait(hold, [this, index] { return ready_ == index; });
    std::vector<uint8_t> bytes;
    bytes.swap(encoded_);
    const bool whole = encodedWhole_;
    ready_.reset();
    hold.unlock();
    changed_.notify_all();
    if (!bytes.empty()) sink(bytes.data(), bytes.size());
    return whole;
}

void PagePictureEncoder::end() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    jobs_.clear();
    ahead_.clear();
    ready_.reset();
}

}  // namespace docmint
