// What the document writer's readings of the interchange file hand the pages to (the writer's
// core, writer/document_core.h). The writer reads the file twice, one page at a time. The first
// reading checks the whole file and shows every page to survey(); nothing is written then, and a
// damaged file is refused before any output exists. The second reading writes: beginDocument(),
// page() for every page in order, endDocument(). A page lives only for the call that receives
// it; its pictures' bitmaps can be read during that call.
//
// While the interchange file is still written (a file followed), each page may also be written
// ahead as soon as the survey has seen it: draft() after survey(). Once the file is complete,
// writeDrafts() copies them all into the document when the whole survey leaves every one as it
// is, and page() copies a page's draft where it is, so that the document is the same as without
// drafts, byte for byte.
#pragma once

#include "writer/document_page.h"

#include "interchange/interchange_reader.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace docmint {

// What the start of the document knows once the whole file has been checked.
struct DocumentOutline {
    uint32_t pageCount = 0;  // at least 1
    PageHead firstPage;
};

class PageSink {
public:
    virtual ~PageSink() = default;

    // Each page while the file is checked, for what the document's start must list (the colours
    // of its text, say) or what the whole document tells; its text records come without their
    // text unless surveysText(). The file may still be refused after it.
    virtual void survey(const DocumentPage & /*page*/) {}
    virtual bool surveysText() const { return false; }

    // Writes the page just surveyed ahead, for a document begun only once the survey has ended.
    virtual void draft(const DocumentPage & /*page*/) {}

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

    // After beginDocument(), instead of page() for every page: the drafts of all `pageCount` pages
    // copied into the document, `written` told the number of pages copied so far as they are.
    // Nothing when not every page has a draft that holds (nothing is written then); false when
    // they could not be copied (failure() tells why).
    virtual std::optional<bool> writeDrafts(uint32_t /*pageCount*/,
                                            const std::function<void(uint32_t)> & /*written*/) {
        return std::nullopt;
    }

    // Why page(), writeDrafts() or endDocument() failed when the writing itself failed (drafts that
    // could not be read back, say), rather than the interchange file; empty otherwise.
    virtual std::string failure() const { return {}; }
    // Why a write into the document failed, when it failed while it was copied (an errno value:
    // ENOSPC for a full disk); 0 otherwise.
    virtual int writeError() const { return 0; }

    // Ends the document; nothing is written after it. False when its end could not be written
    // (failure() tells why).
    virtual bool endDocument() = 0;
};

}  // namespace docmint
