// How wide text comes out in the document's faces, from the advance widths of their characters:
// the writer chooses the face whose widths match a text record, sizes text boxes and fits each line
// of text to the width it had on the PDF's page.
#pragma once

#include <cstdint>
#include <string_view>

namespace docmint {

// The faces text is written in: a sans-serif, a serif and a fixed-pitch one, each with the widths
// of the face most PDFs of its kind are set in (and of the faces metrically compatible with it).
enum class Face { Sans, Serif, Fixed };
inline constexpr Face kFaces[] = {Face::Sans, Face::Serif, Face::Fixed};

// The face's name in the document.
const char *faceName(Face face);

// A character's advance in thousandths of an em; control characters have none.
int advanceMilliEm(char16_t c, Face face, bool bold, bool italic);
inline int advanceMilliEm(char16_t c, bool bold) {
    return advanceMilliEm(c, Face::Sans, bold, false);
}

// The advance of a whole line, in thousandths of an em.
int64_t textWidthMilliEm(std::u16string_view text, Face face, bool bold, bool italic);
inline int64_t textWidthMilliEm(std::u16string_view text, bool bold) {
    return textWidthMilliEm(text, Face::Sans, bold, false);
}

// The advances of the characters at `emPixels` pixels an em, each truncated to whole pixels, added
// up: the width the capture records for text set in the face. Spaces count only with
// `drawnSpaces` (text that draws no spaces leaves gaps instead, which the width does not hold).
int64_t truncatedWidthPixels(std::u16string_view text, Face face, bool bold, bool italic,
                             int32_t emPixels, bool drawnSpaces);

}  // namespace docmint
