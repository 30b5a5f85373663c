// The JPEG bytes of pictures that the PDF stores as plain JPEGs, kept beside the page object's
// public records for the conversion, which hands them to the document writer in place of the
// pictures' bitmaps. The public records stay as they are: the picture item keeps its bitmap, and
// these bytes live in the page object's private part, read by nothing but the conversion's
// layout. Only page objects made by createPageObject have that part.
#pragma once

#include "docmint/pdflib.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace docmint {

// The bytes of one JPEG file; shared by every draw of the same image on a page.
using JpegBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Notes that `picture`, an item of `page` (made by createPageObject), shows the JPEG `bytes`.
// False when memory ran short: the picture then keeps its bitmap alone.
bool notePictureJpeg(PageObject *page, const PictureItem *picture, JpegBytes bytes);

// The JPEG bytes noted for `picture` of `page` (made by createPageObject); empty when none.
std::span<const uint8_t> pictureJpeg(const PageObject &page, const PictureItem *picture);

}  // namespace docmint
