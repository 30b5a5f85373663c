// The RTF backend: the document as RTF, which word processors open under the ".doc" name. One
// section per page, sized from the page head; text blocks become flowing paragraphs or, when
// flagged as text boxes, positioned text boxes; pictures become PNG pictures and lines become line
// shapes, both positioned against the page. The colour table that heads the document lists the
// text colours in the order the check of the file met them.
#pragma once

#include "writer/document_backend.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace docmint {

// `decode` turns the code-page bytes of the text records into UTF-16.
std::unique_ptr<DocumentBackend> createRtfBackend(
    std::function<std::u16string(std::string_view)> decode);

}  // namespace docmint
