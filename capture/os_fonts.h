// The operating system's fonts, as fontconfig knows them: the list of installed family names that
// the font name mapping compares candidates against, and the faces that paint mode draws with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_font_face cairo_font_face_t;

namespace docmint {

// Every family name of every installed font, in the order fontconfig lists them (a name may occur
// several times). Enumerated on first use and kept; enumerated again only while it is empty.
const std::vector<std::string> &osFontList();

// Whether the name equals an entry of osFontList() without regard to (ASCII) case. One hash
// lookup: the list is folded once when it is built.
bool isOsFontFamily(std::string_view name);

// What a text run asks of the OS font: the classic logical-font description.
struct FontDescription {
    std::string face;        // face name after mapping, at most 31 characters; "@" selects vertical
    int32_t height = 0;      // cell height in pixels (ascent plus descent)
    int32_t width = 0;       // average character width in pixels, 0 for the font's natural width
    int32_t weight = 0;      // 700 bold, 0 the default (regular)
    int32_t italic = 0;      // non-zero for italic
    uint8_t charset = 1;     // the run's character set code
    int32_t escapement = 0;  // baseline direction, tenths of a degree counter-clockwise
    int32_t orientation = 0;  // glyph direction, likewise
};

// The font face (family, weight, slant) that fontconfig matches for the description, shared and
// cached per face name, weight and slant; null when no font can be made. The caller does not own
// the result; it stays valid until the next call of osFontFace or setFontFaceFactory.
cairo_font_face_t *osFontFace(const FontDescription &font);

// Replaces the face factory (tests use this to make font creation fail); null restores fontconfig.
using FontFaceFactory = cairo_font_face_t *(*)(const FontDescription &font);
void setFontFaceFactory(FontFaceFactory factory);

}  // namespace docmint
