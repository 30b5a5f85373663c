// What the sizes of a text record tell about its text. The layout records a block's font height
// and the summed advances of its glyphs in whole page pixels: each glyph's advance truncated, the
// em height truncated, and for a block of several lines a running height that a short last line
// leaves above the em height. Adding up the advances of the record's characters in each face the
// way the capture truncates them tells the face the text was set in and its size between whole
// pixels.
#pragma once

#include "writer/font_widths.h"

#include "interchange/page_layout.h"

#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace docmint {

struct RecordMeasure {
    // The em height (page pixels) by which the layout placed the record: its x a third of it right
    // of the first glyph, its y 1.5 of it above the first baseline.
    int32_t layoutEm = 0;
    // The em height of the text, between whole pixels where the width tells it.
    double fontEm = 0;
    // The face to write the text in: the one whose widths alone give the record's width; the
    // fallback when several do; the nearer of the proportional faces when none does.
    Face face = Face::Sans;
    bool faceTold = false;  // the width told the face
    // Whether the face's widths at fontEm give the record's width; then `leftOver` is what the
    // recorded advances hold beyond them (pixels): the character spacing the PDF had.
    bool widthMatched = false;
    double leftOver = 0;
};

// What the widths of each face tell of a record: all that its measure is decided from, whatever
// the fallback face.
struct RecordFits {
    int32_t layoutEm = 0;
    bool measured = false;  // there was text, an em height and a scale to measure by
    double tolerance = 0;   // pixels a face's sum may miss the record's width by
    struct Fit {
        double miss = 0;      // |recorded - truncated sum| at the closest size, pixels
        double leftOver = 0;  // recorded - truncated sum
        double em = 0;        // that size
    } faces[std::size(kFaces)];
};

// `text`: the record's text as characters, without its leading line feeds and spaces; `scale`:
// output units per page pixel.
RecordFits fitRecord(std::u16string_view text, const TextRecord &record, double scale);
// The measure the fits give with `fallback` as the face where the width tells none.
RecordMeasure measureFrom(const RecordFits &fits, Face fallback);

inline RecordMeasure measureRecord(std::u16string_view text, const TextRecord &record, double scale,
                                   Face fallback) {
    return measureFrom(fitRecord(text, record, scale), fallback);
}

// The em height behind a record's height: the layout's running height for an em height e grows
// by e at each line break and then halves its distance to e with each glyph taken; the smallest e
// whose running height over `text` scales to `height`, else the height taken as one em.
int32_t layoutEmOf(std::u16string_view text, int32_t height, double scale);

}  // namespace docmint
