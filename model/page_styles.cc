/*
 * Keeps the fonts, links and headings noted for one page in a single record that hangs off the
 * page object's private part. The first note of whichever kind creates that record, and later
 * notes append to it. Readers get views into its vectors, so a view must not be used after another
 * note of the same kind, which may move the storage.
 */
#include "model/page_styles.h"

#include "model/page_object_body.h"

#include <new>
#include <vector>

namespace docmint {

struct PageStyles {
    std::vector<PageFont> fonts;
    std::vector<PageLink> links;
    std::vector<PageHeading> headings;
};

void releasePageStyles(PageStyles *styles) { delete styles; }

namespace {

// Allocation failure leaves here as std::bad_alloc, so callers make this call inside their try
// block.
PageStyles *stylesOf(PageObject &page) {
    PageObjectBody &body = bodyOf(page);
    if (body.styles == nullptr) body.styles = new PageStyles;
    return body.styles;
}

}  // namespace

// Equal fonts share one index: noting A, B, then A again gives 0, 1, 0. Fonts are only appended,
// so indexes already handed out stay valid.
int32_t notePageFont(PageObject *page, const PageFont &font) {
    if (page == nullptr) return -1;
    try {
        std::vector<PageFont> &fonts = stylesOf(*page)->fonts;
        // A page uses a handful of fonts: a scan finds one.
        for (size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == font) return static_cast<int32_t>(i);
        fonts.push_back(font);
        return static_cast<int32_t>(fonts.size() - 1);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

std::span<const PageFont> pageFonts(const PageObject &page) {
    const PageObjectBody &body = bodyOf(page);
    // Reading a page without notes yields an empty span and allocates nothing.
    if (body.styles == nullptr) return {};
    return body.styles->fonts;
}

bool notePageLink(PageObject *page, PageLink link) {
    if (page == nullptr) return false;
    try {
        stylesOf(*page)->links.push_back(std::move(link));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

std::span<const PageLink> pageLinks(const PageObject &page) {
    const PageObjectBody &body = bodyOf(page);
    if (body.styles == nullptr) return {};
    return body.styles->links;
}

}  // namespace docmint

namespace docmint {

bool notePageHeading(PageObject *page, PageHeading heading) {
    if (page == nullptr) return false;
    try {
        stylesOf(*page)->headings.push_back(std::move(heading));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

std::span<const PageHeading> pageHeadings(const PageObject &page) {
    const PageObjectBody &body = bodyOf(page);
    if (body.styles == nullptr) return {};
    return body.styles->headings;
}

}  // namespace docmint
