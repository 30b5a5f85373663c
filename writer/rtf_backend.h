// The RTF backend: the document as RTF, which word processors open under the ".doc" name. Each
// arranged page is spelt out: a section of the page's size that starts
// a new page, whose first paragraph also breaks the page (for word processors that take section
// breaks for none) and holds the page's shapes: PNG pictures behind the text, line shapes and text
// boxes, all positioned against the page, a table of a page of text boxes in a text box of its own
// among them, where it reads. Flowing text follows as one paragraph per line, each
// with its exact line height and the space before it that puts it at its place; a band of columns
// is a continuous section with those columns, its columns ended by column breaks. The colour
// table that heads the document lists the text colours in the order the check of the file met
// them.
#pragma once

#include "writer/document_backend.h"

#include <memory>

namespace docmint {

std::unique_ptr<DocumentBackend> createRtfBackend();

}  // namespace docmint
