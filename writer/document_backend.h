// An output format of the document writer, and nothing but its syntax. The writer's core
// (writer/document_core.h) reads the interchange file, arranges every page (writer/page_model.h),
// writes pages ahead while the file is still being written, and encodes the pictures; a backend
// spells out what it is given: begin() the document's start, page() one arranged page, end() the
// rest of the document.
//
// A page's bytes depend on nothing but the page, its number and the facts of the pages before it:
// the core may write a page ahead into a file of its own (a draft) and copy those bytes into the
// document later, or ask for the page again once the rest of the file has changed its
// arrangement. Either way the document is the same byte for byte.
#pragma once

#include "writer/page_model.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace docmint {

// What the survey of the interchange file has told so far, and at begin() and end() for the
// whole file.
struct DocumentFacts {
    uint32_t pageCount = 0;  // 0 until the whole file has been surveyed, then at least 1
    // The first page's paper (width, height, landscape; nothing else is filled in).
    PlacedPage paper;
    // The text colours (0x00BBGGRR) in the order the survey met them; a page's own colours are
    // listed by the time the page is written.
    std::vector<uint32_t> colours;
    // The font families the PDF named, in the order the survey met them; listed by the time a
    // page that uses them is written, like the colours.
    std::vector<std::string> fonts;
};

// Takes bytes as they are made.
using ByteSink = std::function<void(const uint8_t *data, size_t size)>;

// How a picture is stored in the document: PNG made from its bitmap, or the JPEG bytes the PDF
// had.
struct PictureEncoding {
    enum Format { Png, Jpeg } format = Png;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
};

// The pictures of the page being written, as the core encodes them. A backend asks for the
// pictures of a page in the order they come in PlacedPage::pictures.
class PagePictures {
public:
    virtual ~PagePictures() = default;
    // How the picture is stored; nothing when it cannot be shown (it is left out then).
    virtual std::optional<PictureEncoding> encoding(const PictureShape &shape) = 0;
    // Its bytes to `sink` now; false when they could not be made whole (the interchange file
    // changed since it was checked).
    virtual bool write(const PictureShape &shape, const ByteSink &sink) = 0;
    // Keeps its bytes for end() and returns what writeKept() finds them by; false when they could
    // not be made whole.
    virtual std::optional<uint64_t> keep(const PictureShape &shape) = 0;
    virtual bool writeKept(uint64_t key, const ByteSink &sink) = 0;
};

class DocumentBackend {
public:
    virtual ~DocumentBackend() = default;

    // The document's start, written to `out` before any page.
    virtual void begin(std::FILE *out, const DocumentFacts &facts) = 0;

    // Page `index` (from 0) to `out`, which is the document or a file of drafts. False when a
    // picture could not be made; the document is abandoned then.
    virtual bool page(std::FILE *out, uint32_t index, const PlacedPage &page,
                      const DocumentFacts &facts, PagePictures &pictures) = 0;

    // The rest of the document, after the last page; false with failure() set when it could not be
    // written whole.
    virtual bool end(std::FILE *out, const DocumentFacts &facts, PagePictures &pictures) = 0;

    virtual std::string failure() const { return {}; }
};

}  // namespace docmint
