// The text primitive of the capture surface: one run of text, recorded as a text item or painted
// onto the canvas. The run's face, style and vertical handling come from the run-font rules; this
// file adds the colours, the OS font and the recording or painting.
#include "capture/capture_surface.h"

#include "capture/font_name_map.h"
#include "capture/os_fonts.h"
#include "model/glyph_placement.h"
#include "model/page_styles.h"
#include "model/page_object.h"
#include "capture/run_font.h"

#include <poppler/GfxState.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace docmint {

namespace {

// Distance between the lines that hatch a glyph's interior, in pixels (the classic hatch brush
// repeats every 8 pixels).
constexpr double kHatchSpacing = 8;

DmColor colorOf(const GfxRGB &rgb) {
    auto byte = [](GfxColorComp c) {
        return static_cast<uint32_t>(saturatingTrunc(colToDbl(c) * 65535.0)) >> 8 & 0xFF;
    };
    return byte(rgb.r) | byte(rgb.g) << 8 | byte(rgb.b) << 16;
}

void setSource(cairo_t *cr, DmColor color) {
    cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, (color >> 8 & 0xFF) / 255.0,
                         (color >> 16 & 0xFF) / 255.0);
}

// UTF-16 to UTF-8 for cairo; unpaired surrogates become U+FFFD.
std::string utf8Of(const uint16_t *units, int32_t count) {
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TextItem *recordText(PageItemMaker &items, const PlacedRun &placed, int32_t bold, int32_t italic,
                     DmColor color, int32_t advance, const uint16_t *units, int32_t count) {
    const std::string &face = placed.font.face;
    PageItem *item = items.text(count, face.size());
    if (!item) {
        return nullptr;
    }
    TextItem *text = item->text;
    for (int32_t i = 0; i < count; ++i) {  // little-endian code units, then one zero byte
        text->chars[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
        text->chars[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
    text->chars[2 * count] = 0;
    std::memcpy(text->faceName, face.c_str(), face.size() + 1);
    text->x = placed.x;
    text->y = placed.y;
    text->charCount = count;
    text->advance = advance;
    text->fontHeight = placed.fontHeight;
    text->bold = bold;
    text->italic = italic;
    text->orientation = placed.font.orientation;
    text->color = color;
    return items.append(item) ? text : nullptr;
}

// The font's average character width per unit of em, as the classic width field measures it.
double averageWidthPerEm(cairo_scaled_font_t *font) {
    double perEm = 0.5;
    if (FT_Face face = cairo_ft_scaled_font_lock_face(font)) {
        auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->xAvgCharWidth > 0 && face->units_per_EM > 0) {
            perEm = double(os2->xAvgCharWidth) / face->units_per_EM;
        }
        cairo_ft_scaled_font_unlock_face(font);
    }
    return perEm;
}

// Horizontal lines over the current path's interior, the path kept for stroking afterwards.
void hatchPath(cairo_t *cr, DmColor color) {
    cairo_path_t *path = cairo_copy_path(cr);
    double x0, y0, x1, y1;
    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    cairo_save(cr);
    cairo_clip(cr);
    setSource(cr, color);
    cairo_set_line_width(cr, 1);
    for (double y = std::floor(y0 / kHatchSpacing) * kHatchSpacing + 0.5; y < y1;
         y += kHatchSpacing) {
        cairo_move_to(cr, x0, y);
        cairo_line_to(cr, x1, y);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
}

void strokePath(cairo_t *cr, DmColor color, double width) {
    setSource(cr, color);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// The largest em or glyph width painted, in pixels: twice the largest canvas side.
constexpr double kMaxGlyphPixels = 65536;

void paintText(cairo_t *cr, cairo_font_face_t *face, const PlacedRun &placed, int32_t render,
               DmColor fill, DmColor stroke, int32_t x, int32_t y, const std::string &text) {
    const FontDescription &font = placed.font;
    if (font.height < 1 || text.empty()) {
        return;
    }
    cairo_set_font_face(cr, face);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    // The cell height (ascent plus descent) is what the description gives; find the em size.
    cairo_set_font_size(cr, 1);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    const double cell = extents.ascent + extents.descent;
    const double em = font.height / (cell > 0 ? cell : 1);
    double xScale = 1;
    if (font.width > 0) {
        const double natural = averageWidthPerEm(cairo_get_scaled_font(cr)) * em;
        if (natural > 0) {
            xScale = font.width / natural;
        }
    }
    // A glyph wider or taller than any canvas paints nothing there; cairo cannot scale fonts that
    // far (it fails, and loses memory doing so), so such glyphs are left out.
    if (!(em * xScale <= kMaxGlyphPixels && em <= kMaxGlyphPixels)) return;
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, em * xScale, em);
    cairo_set_font_matrix(cr, &matrix);

    // An "@" face draws upright glyphs down a vertical baseline; its glyphs are painted upright at
    // the run's own position and angle.
    const bool verticalFace = font.face.size() > 1 && font.face.front() == '@';
    const int32_t tenths = verticalFace ? font.orientation - 2700 : font.orientation;
    cairo_translate(cr, verticalFace ? x : placed.x, verticalFace ? y : placed.y);
    cairo_rotate(cr, -tenths * M_PI / 1800.0);
    cairo_move_to(cr, 0, 0);

    switch (render) {
        case 1:  // stroke: outline in the stroke colour, interior white
            cairo_text_path(cr, text.c_str());
            setSource(cr, 0xFFFFFF);
            cairo_fill_preserve(cr);
            strokePath(cr, stroke, 1);
            break;
        case 2:  // fill and stroke
            cairo_text_path(cr, text.c_str());
            setSource(cr, fill);
            cairo_fill_preserve(cr);
            strokePath(cr, stroke, 2);
            break;
        case 4:  // fill, add to clip: hatched in the fill colour
            cairo_text_path(cr, text.c_str());
            hatchPath(cr, fill);
            strokePath(cr, fill, 1);
            break;
        case 5:  // stroke, add to clip: hatched in white
            cairo_text_path(cr, text.c_str());
            hatchPath(cr, 0xFFFFFF);
            strokePath(cr, stroke, 1);
            break;
        case 6:  // fill and stroke, add to clip
            cairo_text_path(cr, text.c_str());
            hatchPath(cr, fill);
            strokePath(cr, stroke, 1);
            break;
        default:  // 0, and out-of-range modes: filled glyphs
            setSource(cr, fill);
            cairo_show_text(cr, text.c_str());
            break;
    }
}

}  // namespace

int32_t CaptureSurface::drawText(GfxState *state, const Region *clip, int32_t /*unused1*/,
                                 int32_t x, int32_t y, int32_t advance, int32_t /*unused2*/,
                                 const uint16_t *units, int32_t count, const ExactRun *exact) {
    if (!state) {
        return -1;
    }
    ClipScope scope(*this, clip);
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    if (!lastFill_.valid || lastFill_.r != rgb.r || lastFill_.g != rgb.g || lastFill_.b != rgb.b)
        lastFill_ = {true, rgb.r, rgb.g, rgb.b, colorOf(rgb)};
    const DmColor fill = lastFill_.color;
    const int32_t render = state->getRender();
    if (render == 3 || render == 7) {
        return 0;  // invisible text
    }

    double m11, m12, m21, m22;
    state->getFontTransMat(&m11, &m12, &m21, &m22);
    Placement::Key key;
    key.font = state->getFont().get();
    key.runFontsVersion = runFonts_.version();
    key.mappingGeneration = fontMappingGeneration();
    key.facesVersion = osFaces_.version();
    key.matrix = {std::bit_cast<uint64_t>(m11), std::bit_cast<uint64_t>(m12),
                  std::bit_cast<uint64_t>(m21), std::bit_cast<uint64_t>(m22)};
    key.charset = charset;

    PlacedRun &placed = placedRun_;
    const RunFont *run = nullptr;
    cairo_font_face_t *face = nullptr;
    double emHeight;
    if (lastPlacement_.valid && lastPlacement_.key == key && !runFonts_.markedContentIsVertical()) {
        // The same font, matrix and face as the glyph before (which set the character set): the
        // run keeps that placement at its own position.
        if (!units || count <= 0) {
            return 0;
        }
        run = lastPlacement_.run;
        movePlacedRun(placed, x, y, advance);
        face = lastPlacement_.osFace;
        emHeight = lastPlacement_.emHeight;
    } else {
        lastPlacement_.valid = false;
        emHeight = std::hypot(m21, m22);
        const RunFontView view = runFonts_.resolveMappedRunFont(state);
        run = view.run;
        if (run->hasFont) {
            charset = run->charset;
        }
        if (!units || count <= 0) {
            return 0;
        }
        // Only the first code unit of a vertical run decides its placement; others keep theirs.
        runFonts_.placeMappedRun(placed, view, m11, m12, m21, m22, x, y, advance,
                                 units[0] == 0xFB01 ? u'f' : units[0], charset);
        face = osFaces_.face(placed.font);
        if (face && !view.vertical) {
            key.facesVersion = osFaces_.version();
            key.charset = charset;
            lastPlacement_ = {true, key, run, face, emHeight};
        }
    }
    static const uint16_t kFi[] = {u'f', u'i'};
    if (count == 1 && units[0] == 0xFB01) {
        units = kFi;  // the "fi" ligature as its two letters
        count = 2;
    }

    if (!face) {
        placed.font.face = fontNameMap().defaultFace;
        face = osFaces_.face(placed.font);
        if (!face) {
            return 0;
        }
    }

    if (page_) {
        const TextItem *text =
            recordText(items_, placed, run->bold, placed.font.italic, fill, advance, units, count);
        if (text && exact) {
            // The item's x may carry a whole-pixel offset for vertical faces; the exact start
            // carries the same offset. The em height is the same matrix length, untruncated.
            const std::span<const PageFont> fonts = pageFonts(*page_);
            if (lastPageFont_ < 0 || static_cast<size_t>(lastPageFont_) >= fonts.size() ||
                !(fonts[static_cast<size_t>(lastPageFont_)] == run->document))
                lastPageFont_ = notePageFont(page_, run->document);
            noteGlyphPlacement(page_, {text, exact->x + (placed.x - x), exact->advance, emHeight,
                                       lastPageFont_, exact->y + (placed.y - y)});
        }
        return 0;
    }
    PaintContext context(*this);
    if (context) {
        // The stroke colour is only painted, never recorded.
        state->getStrokeRGB(&rgb);
        const DmColor stroke = colorOf(rgb);
        paintText(context.get(), face, placed, render, fill, stroke, x, y, utf8Of(units, count));
    }
    return 0;
}

}  // namespace docmint
