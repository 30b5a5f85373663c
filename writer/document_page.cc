/*
 * Fetches bitmap bytes on demand from the interchange file; the constructor takes the header
 * through the same bounded read().
 */
#include "writer/document_page.h"

namespace docmint {

PictureBitmap::PictureBitmap(InterchangeReader &reader, PictureData where)
    : reader_(&reader), where_(where) {
    uint8_t bytes[kBitmapInfoHeaderSize];
    if (read(0, bytes, sizeof bytes)) header_ = readBitmapInfoHeader(bytes, sizeof bytes);
}

bool PictureBitmap::read(uint64_t offset, void *out, size_t size) const {
    // Compared by subtraction, since offset + size could wrap round and pass.
    if (reader_ == nullptr || offset > where_.length || size > where_.length - offset) return false;
    return reader_->readAt(where_.offset + offset, out, size);
}

}  // namespace docmint
