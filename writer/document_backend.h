// An output format of the document writer. The writer reads the interchange file twice, one page
// at a time. The first reading checks the whole file and shows every page to survey(); nothing is
// written then, and a damaged file is refused before any output exists. The second reading writes:
// beginDocument(), page() for every page in order, endDocument(). A page lives only for the call
// that receives it; its pictures' bitmaps can be read during that call.
//
// Another output format is another backend; the reading, the checks, the temporary file and the
// status lines stay with the writer (writer/document_writer.h).
#pragma once

#include "writer/document_page.h"

#include "interchange/interchange_reader.h"

#include <cstdint>
#include <cstdio>

namespace docmint {

// What the start of the document knows once the whole file has been checked.
struct DocumentOutline {
    uint32_t pageCount = 0;  // at least 1
    PageHead firstPage;
};

class DocumentBackend {
public:
    virtual ~DocumentBackend() = default;

    // Each page while the file is checked, for what the document's start must list (the colour
    // table of RTF, say) or what the whole document tells; its text records come without their
    // text unless surveysText(). The file may still be refused after it.
    virtual void survey(const DocumentPage & /*page*/) {}
    virtual bool surveysText() const { return false; }

    // The conversion's text-box setting, when it is told only once the file is complete (a file
    // followed while it was written); before beginDocument().
    virtual void setTextBoxes(bool /*on*/) {}

    // Starts the document in `out`, which stays open until endDocument(). A failed write shows in
    // the stream's error indicator; the writer watches it.
    virtual void beginDocument(std::FILE *out, const DocumentOutline &outline) = 0;

    // Works out on a thread of its own what page() will need of the page and nothing of the pages
    // before it (the texts and their measures, say), while the page before is written; it leaves
    // the result in `page.prepared`. Called after the survey, once for each page, in order.
    virtual void prepare(DocumentPage & /*page*/) {}

    // Writes one page. False when the page cannot be written whole because a picture's bitmap
    // could not be read (the file changed since it was checked); the document is abandoned then.
    virtual bool page(const DocumentPage &page) = 0;

    // Ends the document; nothing is written after it.
    virtual void endDocument() = 0;
};

}  // namespace docmint
