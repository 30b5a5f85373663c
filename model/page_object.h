// Creation and appending for the page object model. The records themselves are plain C structs
// declared in the public header; everything here allocates with malloc so that the C-side
// destroy function can release what any part of the capture made.
#pragma once

#include "docmint/pdflib.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace docmint {

// A new empty page object (resolution and sizes zero), or null when memory is short. Its private
// part holds the glyph placements (model/glyph_placement.h), so every page object the program
// reads must come from here.
PageObject *createPageObject();

// Appends an item that takes ownership of its payload. Returns false (and leaves the page
// unchanged, the item still the caller's) when the array cannot grow.
bool appendPageItem(PageObject *page, PageItem *item);

// A zeroed item of the given kind, or null.
PageItem *newPageItem(PageItemKind kind);

// Releases one item and its payload by kind.
void destroyPageItem(PageItem *item);

// Releases the strings a text record owns and zeroes them (the record itself stays).
void releaseTextStrings(TextItem &text);

// Deep copy of a text record's fields and strings into `out`; false (with `out` left empty) when
// memory is short.
bool copyTextItem(const TextItem &in, TextItem &out);

// Releases the whole page object; null is ignored.
void destroyPageObject(PageObject *page);

// A page object released with its scope, whether it came from createPageObject or from the
// library's PDF_GetPageObject (whose PDF_DestroyPageObject is destroyPageObject). The other
// library handles have their holders in pdflib/scoped_handles.h.
struct PageObjectRelease {
    void operator()(PageObject *page) const { destroyPageObject(page); }
};
using ScopedPageObject = std::unique_ptr<PageObject, PageObjectRelease>;

}  // namespace docmint
