// The page layout: turns one captured page into the entries of its PageLayout: the pictures in
// item order, then the straight lines in item order, then the text blocks top to bottom, then
// empty slots up to one slot per page item.
#pragma once

#include "docmint/pdflib.h"
#include "interchange/page_layout.h"
#include "layout/layout_settings.h"

#include <span>
#include <vector>

namespace docmint {

class CodePageConverter;

// The free slots of a page's entry array: each pass fills slots from the front and returns the
// slots after the last one it filled. A pass never writes past the end; every page item gives at
// most one entry, so the array made by layoutPage always has room.
using EntryCursor = std::span<LayoutEntry>;

// Lays out one page with the settings and the code-page converter of this page: sets the page
// size in output units, makes one empty slot per page item and fills them. The page object is only
// read. A null page object leaves pageLayout as it is. Returns false only when memory ran short:
// the page then keeps its size and no entries.
bool layoutPage(PageLayout &pageLayout, const PageObject *pageObject, float layoutScale,
                const LayoutSettings &settings, CodePageConverter &converter);

// Every picture item, wherever it lies, as a picture entry: its place and size scaled, its data
// the 40-byte bitmap header followed by the pixel rows; with `jpegPictures`, a picture whose
// capture kept its JPEG bytes (model/picture_jpeg.h) has those as its data, in format 5.
EntryCursor addPictures(EntryCursor cursor, const PageObject &pageObject, float layoutScale,
                        bool jpegPictures = false);

// Every line item that starts strictly inside the page and ends left of its right and above its
// bottom edge, as a line entry.
EntryCursor addLines(EntryCursor cursor, const PageObject &pageObject, float layoutScale);
// The same for lines already taken from the page (linesOnPage), leaving out those marked in
// `leaveOut`.
EntryCursor addLines(EntryCursor cursor, const std::vector<LineItem> &lines,
                     const std::vector<bool> &leaveOut, float layoutScale);
// The page's line items that addLines keeps, in item order.
std::vector<LineItem> linesOnPage(const PageObject &pageObject);

// The size of the laid-out page in output units: the page scaled, and stretched for flowing text
// when text boxes are off.
int32_t outputPageWidth(const PageObject &pageObject, float layoutScale);
int32_t outputPageHeight(const PageObject &pageObject, float layoutScale, bool useTextBox);

}  // namespace docmint
