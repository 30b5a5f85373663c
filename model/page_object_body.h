// The private part of a page object: what createPageObject allocates around the public record.
// Only the page object model itself includes this.
#pragma once

#include "docmint/pdflib.h"
#include "model/glyph_placement.h"

#include <cstdint>
#include <type_traits>

namespace docmint {

struct PictureJpegs;
// Releases what notePictureJpeg made (model/picture_jpeg.h); null is ignored.
void releasePictureJpegs(PictureJpegs *jpegs);
struct PaintedPaths;
// Releases what notePaintedPath made (model/painted_path.h); null is ignored.
void releasePaintedPaths(PaintedPaths *paths);
struct PageStyles;
// Releases what notePageFont and notePageLink made (model/page_styles.h); null is ignored.
void releasePageStyles(PageStyles *styles);

struct PageObjectBody {
    PageObject page;  // first, so that the public record's address is the body's
    GlyphPlacement *placements;
    int32_t placementCount;
    int32_t placementCapacity;
    PictureJpegs *jpegs;  // the JPEG bytes of pictures (model/picture_jpeg.h), null when none
    PaintedPaths *paths;  // the exact curved paths (model/painted_path.h), null when none
    PageStyles *styles;   // fonts and links of its text (model/page_styles.h), null when none
};
static_assert(std::is_standard_layout_v<PageObjectBody>);

inline PageObjectBody &bodyOf(PageObject &page) { return reinterpret_cast<PageObjectBody &>(page); }
inline const PageObjectBody &bodyOf(const PageObject &page) {
    return reinterpret_cast<const PageObjectBody &>(page);
}

}  // namespace docmint
