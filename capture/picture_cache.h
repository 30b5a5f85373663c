// The pictures decoded on the page being interpreted, by the image's object reference, so that an
// image drawn many times is decoded once: each later draw takes the cached pixels (reduced further
// when the page has less room left for them). The cache holds at most kMaxCachedPixels pixels and
// is emptied at every page start.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace docmint {

// What makes two draws of an image give the same pixels.
struct PictureKey {
    int objectNumber = 0;
    int generation = 0;
    bool mask = false;   // an image mask (with its colour and decode sense) or an image
    uint32_t color = 0;  // a mask's colour
    bool invert = false;
    int width = 0;  // samples
    int height = 0;
    bool upright = false;
    bool mirrored = false;
    bool rotated = false;
    friend auto operator<=>(const PictureKey &, const PictureKey &) = default;
};

// A decoded picture in buffer order, shared by the cache and the draw that made it.
struct CachedPicture {
    std::shared_ptr<const std::vector<uint8_t>> pixels;
    int width = 0;
    int height = 0;
    bool reduced = false;  // fewer pixels than the image has
    // The image's JPEG bytes when the PDF stores it as a plain JPEG (model/picture_jpeg.h), for
    // the draws that show it as stored; null otherwise.
    std::shared_ptr<const std::vector<uint8_t>> jpeg;
    int64_t pixelCount() const { return int64_t{width} * height; }
};

class PictureCache {
public:
    // Pixels held at most (48 MiB at 32 bits).
    static constexpr int64_t kMaxCachedPixels = int64_t{12} << 20;

    const CachedPicture *find(const PictureKey &key) const {
        auto found = pictures_.find(key);
        return found != pictures_.end() ? &found->second : nullptr;
    }
    // Keeps the picture unless that would pass kMaxCachedPixels.
    void add(const PictureKey &key, CachedPicture picture) {
        if (held_ + picture.pixelCount() > kMaxCachedPixels || pictures_.count(key)) return;
        held_ += picture.pixelCount();
        pictures_.emplace(key, std::move(picture));
    }
    void clear() {
        pictures_.clear();
        held_ = 0;
    }

private:
    std::map<PictureKey, CachedPicture> pictures_;
    int64_t held_ = 0;
};

}  // namespace docmint
