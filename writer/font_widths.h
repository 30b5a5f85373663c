// How wide text comes out in the document's face, from the advance widths of its characters: the
// writer sizes text boxes and fits each line of text to the width it had on the PDF's page.
#pragma once

#include <cstdint>
#include <string_view>

namespace docmint {

// The face every text block is written in.
inline constexpr const char *kDocumentFace = "Arial";

// A character's advance in thousandths of an em; control characters have none.
int advanceMilliEm(char16_t c, bool bold);

// The advance of a whole line, in thousandths of an em.
int64_t textWidthMilliEm(std::u16string_view text, bool bold);

}  // namespace docmint
