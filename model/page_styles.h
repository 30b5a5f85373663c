// What the conversion keeps of a page's text beyond the public records, in the page object's
// private part: the fonts the document is to name, to which each glyph's placement
// (model/glyph_placement.h) refers by index, the links of the page and the outline entries that
// lead to it. The public text items keep
// the face the capture drew with; these carry the family the PDF names, and the bold and italic
// its name, flags and weight tell, and where the page's links lie and lead, which only the
// conversion's layout reads. Only page objects made by createPageObject have them.
#pragma once

#include "docmint/pdflib.h"

#include <cstdint>
#include <span>
#include <string>

namespace docmint {

struct PageFont {
    std::string family;  // empty when the PDF's font tells none (the writer then chooses a face)
    bool bold = false;
    bool italic = false;

    bool operator==(const PageFont &) const = default;
};

// The index of `font` among the fonts of `page` (made by createPageObject), noted now when it is
// not there yet; -1 when memory ran short.
int32_t notePageFont(PageObject *page, const PageFont &font);

// The fonts noted on `page`, by index.
std::span<const PageFont> pageFonts(const PageObject &page);

// A link of the page: its rectangle in device pixels and where it leads.
struct PageLink {
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string uri;   // a URI; empty for a link into the document
    int32_t page = 0;  // the page (from 1) a link into the document leads to; 0 for a URI
};

// Notes a link of `page` (made by createPageObject). False when memory ran short.
bool notePageLink(PageObject *page, PageLink link);

// The links noted on `page`, in the order they were noted.
std::span<const PageLink> pageLinks(const PageObject &page);

// An entry of the document's outline whose destination lies on the page: a line of the page that
// reads as its title is a heading of its level.
struct PageHeading {
    int32_t level = 1;  // 1 at the outline's top
    std::u16string title;
};

// Notes an outline entry of `page` (made by createPageObject). False when memory ran short.
bool notePageHeading(PageObject *page, PageHeading heading);

// The outline entries noted on `page`, in the outline's order.
std::span<const PageHeading> pageHeadings(const PageObject &page);

}  // namespace docmint
