/*
 * Maps picture items to shared JPEG bytes, in a table created at the first note; lookup goes by
 * the picture's address, not its content.
 */
#include "model/picture_jpeg.h"

#include "model/page_object_body.h"

#include <new>
#include <unordered_map>

namespace docmint {

// A page's JPEG bytes by picture item.
struct PictureJpegs {
    std::unordered_map<const PictureItem *, JpegBytes> byPicture;
};

void releasePictureJpegs(PictureJpegs *jpegs) { delete jpegs; }

bool notePictureJpeg(PageObject *page, const PictureItem *picture, JpegBytes bytes) {
    // Empty byte vectors are refused, so an empty span from pictureJpeg means that nothing was
    // noted.
    if (page == nullptr || picture == nullptr || !bytes || bytes->empty()) return false;
    PageObjectBody &body = bodyOf(*page);
    try {
        if (body.jpegs == nullptr) body.jpegs = new PictureJpegs;
        body.jpegs->byPicture[picture] = std::move(bytes);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

std::span<const uint8_t> pictureJpeg(const PageObject &page, const PictureItem *picture) {
    const PageObjectBody &body = bodyOf(page);
    if (body.jpegs == nullptr) return {};
    const auto found = body.jpegs->byPicture.find(picture);
    if (found == body.jpegs->byPicture.end()) return {};
    // The span borrows the stored vector's bytes and must not outlive the entry, unless the caller
    // holds its own JpegBytes.
    return {found->second->data(), found->second->size()};
}

}  // namespace docmint
