// The family a document names for a PDF font: what a word processor finds the font by. A PDF names
// its fonts with PostScript names ("ABCDEF+TimesNewRomanPS-BoldItalicMT", "CMBX12",
// "NimbusSanL-Regu"); the document wants the family ("Times New Roman", bold, italic). The rules:
// 1. The subset tag (six capitals and "+") goes.
// 2. The name is cut into the base and the style words at its first comma, or at the first hyphen
//    that style words follow ("DejaVuSans-BoldOblique", "Times-Roman", "NimbusSanL-ReguItal"); a
//    hyphen before anything else joins the family's words ("DejaVu-Sans" is DejaVu Sans). A base
//    with no style words after it loses a trailing style word of its own ("ArialBold").
// 3. The base loses the "PSMT", "PS" and "MT" endings of the PostScript names, and a TeX name its
//    design size ("CMR10", "LMRoman12").
// 4. A table of well-known names gives the family and, for TeX's short names, the style: the Base
//    14, the Office core fonts, Computer Modern and Latin Modern (both as Latin Modern, which has
//    the same metrics), DejaVu, Liberation, Noto and the URW fonts.
// 5. Any other base is split into words where a lower-case letter meets a capital ("MyriadPro" is
//    "Myriad Pro") and at hyphens; a run of capitals stays one word.
// Bold and italic come from the style words (Bold, Black, Heavy, Semibold, Demi; Italic, Oblique,
// Slanted and their short forms) and, in the capture, from the font's flags and weight.
//
// A name that tells no family gives none: no name, the numbered names that producers make up in
// place of the real one ("F1", "TT3", "T3Font_2", "CairoFont-0-1"), a base with fewer than two
// letters. Type 3 fonts get none either (the capture decides). The writer chooses the face of such
// text from its widths.
#pragma once

#include <string>
#include <string_view>

namespace docmint {

// The longest family name kept, in bytes.
inline constexpr size_t kMaxFamilyBytes = 63;

// What a font tells of itself by its name: its family (empty when the name tells none), and
// whether the name says bold or italic.
struct FamilyName {
    std::string family;
    bool bold = false;
    bool italic = false;
    // Sans, serif or fixed pitch, where the table knows the family; Unknown otherwise.
    enum class Kind { Unknown, Sans, Serif, Fixed } kind = Kind::Unknown;
};

// The family and style of the PDF font named `pdfName`, by the rules above.
FamilyName familyOfFontName(std::string_view pdfName);

}  // namespace docmint
