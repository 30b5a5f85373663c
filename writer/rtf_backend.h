// The RTF backend: the document as RTF, which word processors open under the ".doc" name. Each page
// is arranged (writer/page_arrangement.h) and spelt out: a section of the page's size that starts
// a new page, whose first paragraph also breaks the page (for word processors that take section
// breaks for none) and holds the page's shapes: PNG pictures behind the text, line shapes and text
// boxes, all positioned against the page. Flowing text follows as one paragraph per line, each
// with its exact line height and the space before it that puts it at its place; a band of columns
// is a continuous section with those columns, its columns ended by column breaks. The colour
// table that heads the document lists the text colours in the order the check of the file met
// them.
#pragma once

#include "writer/document_backend.h"
#include "writer/page_arrangement.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace docmint {

// `decode` turns the code-page bytes of the text records into UTF-16. With `aheadFolder`, for a
// survey that runs while the interchange file is still written, the survey encodes the pictures
// it sees (see EncodedPictures) and draft() writes each page ahead, both into files without a
// name in that folder.
std::unique_ptr<DocumentBackend> createRtfBackend(
    TextDecoder decode, ArrangeOptions options = {},
    std::optional<std::filesystem::path> aheadFolder = std::nullopt);

}  // namespace docmint
