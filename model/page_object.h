// Creation and appending for the page object model. The records themselves are plain C structs
// declared in the public header; whatever a caller adds to a page object is released with it, so
// everything here that callers see allocates with malloc.
//
// Capture records thousands of glyphs per page, so a page object made by createPageObject has a
// store of its own: large blocks from which the capture takes each item with its payload (a text
// item, its text record, its characters and its face name are one allocation), released all at
// once by destroyPageObject. The records keep the public layout and their pointers, so readers
// see no difference. destroyPageObject frees every pointer that does not lie in the page's
// store, so items a caller builds with malloc and appends (or strings it replaces) are released
// one by one as before. What lies in a store must not be freed on its own: those parts go only
// with the whole page object, and clip items in a store may share their region bytes.
#pragma once

#include "docmint/pdflib.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace docmint {

struct PageStore;

// A new empty page object (resolution and sizes zero) with its own store, or null when memory is
// short. Its private part holds the glyph placements (model/glyph_placement.h), so every page
// object the program reads must come from here.
PageObject *createPageObject();

// Appends an item that takes ownership of its payload. Returns false (and leaves the page
// unchanged, the item still the caller's) when the array cannot grow.
bool appendPageItem(PageObject *page, PageItem *item);

// A zeroed item of the given kind (malloc'ed, no payload), or null.
PageItem *newPageItem(PageItemKind kind);

// Releases one item and its payload by kind (all of it malloc'ed).
void destroyPageItem(PageItem *item);

// Releases the strings a text record owns and zeroes them (the record itself stays).
void releaseTextStrings(TextItem &text);

// Deep copy of a text record's fields and strings into `out`; false (with `out` left empty) when
// memory is short.
bool copyTextItem(const TextItem &in, TextItem &out);

// Releases the whole page object; null is ignored. Safe from any thread, one call per page.
void destroyPageObject(PageObject *page);

// Makes the items of one page object: in the page's store when it has one (createPageObject),
// otherwise part by part with malloc, as a caller would. Every item comes zeroed, with its
// payload record (and the arrays asked for) in place and the other slots null; none is appended
// yet. Null when memory is short. One maker per page, used from one thread at a time.
class PageItemMaker {
public:
    explicit PageItemMaker(PageObject *page = nullptr);

    PageObject *page() const { return page_; }

    // A text item with room for `charCount` code units in `chars` (2 × charCount + 1 bytes) and
    // for a face name of `faceLength` characters in `faceName` (faceLength + 1 bytes).
    PageItem *text(int32_t charCount, size_t faceLength);
    PageItem *line();
    // A polygon with room for `pointCount` points in `points` (pointCount set).
    PageItem *polygon(int32_t pointCount);
    // A clip change; with a region of `regionBytes` bytes (size set), or no payload for 0.
    PageItem *clip(size_t regionBytes);
    // A clip change to the region of `earlier`, a clip item this maker made for its page. In the
    // page's store the new item points at the same region bytes (they go with the page object);
    // elsewhere the bytes are copied.
    PageItem *clipLike(const ClipItem &earlier);
    // A picture whose `pixels` has room for `pixelBytes` bytes (size set). Pixels are always
    // malloc'ed: they are large and few.
    PageItem *picture(size_t pixelBytes);

    // Appends the item to the page; when that fails the item is discarded. False then.
    bool append(PageItem *item);
    // Releases an item of this maker that was not appended (parts in the store stay until the
    // page object goes).
    void discard(PageItem *item);

private:
    PageObject *page_ = nullptr;
    PageStore *store_ = nullptr;  // the page's store, null for other page objects
};

// A page object released with its scope, whether it came from createPageObject or from the
// library's PDF_GetPageObject (whose PDF_DestroyPageObject is destroyPageObject). The other
// library handles have their holders in pdflib/scoped_handles.h.
struct PageObjectRelease {
    void operator()(PageObject *page) const { destroyPageObject(page); }
};
using ScopedPageObject = std::unique_ptr<PageObject, PageObjectRelease>;

}  // namespace docmint
