// Text callbacks of the rendering device. Every character goes to the text collector and, unless
// it is invisible, to the surface's text primitive, which picks the OS font. The device's own font
// objects only decide how glyph positions become pixels: rounded for a font that has one,
// truncated for a font that has none.
#include "capture/rendering_device.h"

#include "capture/engine_errors.h"

#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>

#include <vector>

namespace docmint {

namespace {

// Origin offset of one-byte codes in vertical writing, in text-space units per unit of font size.
constexpr double kVerticalOriginX = 0.3;
// Code units a character carries at most without allocating (fonts may map one code to a string).
constexpr int kInlineUnits = 16;
// What a value that is not a Unicode character becomes.
constexpr uint16_t kReplacementCharacter = 0xFFFD;

// The text-space vector behind a vector the text matrix has transformed; false when the matrix
// has no inverse.
bool untransformText(const GfxState *state, double tx, double ty, double &x, double &y) {
    const double *m = state->getTextMat();
    const double det = m[0] * m[3] - m[1] * m[2];
    if (det == 0) {
        return false;
    }
    x = (m[3] * tx - m[2] * ty) / det;
    y = (m[0] * ty - m[1] * tx) / det;
    return true;
}

}  // namespace

void RenderingDevice::updateFont(GfxState *state) {
    const std::shared_ptr<GfxFont> &font = state->getFont();
    engineFont = font;
    if (!font) {
        currentFont = nullptr;
        return;
    }
    surface().runFonts().noteRunFontSource(font, xref);
    double m11, m12, m21, m22;
    state->getFontTransMat(&m11, &m12, &m21, &m22);
    const double scaling = state->getHorizScaling();  // Tz / 100
    m11 *= scaling;
    m12 *= scaling;
    currentFont = fontCache.lookup(*font, m11, m12, m21, m22);
    if (collectingText) textCollector.setFontSize(state);
    if (!type3Warned && font->getType() == fontType3) {
        raiseEngineDiagnostic(
            "This document uses Type 3 fonts - some text may not be correctly displayed");
        type3Warned = true;
    }
}

void RenderingDevice::beginString(GfxState *state, const GooString * /*s*/) {
    if (collectingText) textCollector.beginRun(state);
}

void RenderingDevice::endString(GfxState * /*state*/) {
    if (collectingText) textCollector.endRun();
}

void RenderingDevice::drawChar(GfxState *state, double x, double y, double dx, double dy,
                               double originX, double originY, CharCode code, int nBytes,
                               const Unicode *u, int uLen) {
    if (!spendWork()) return;
    // One-byte codes in vertical writing: the origin sits 0.3 em to the left whatever the font
    // says, and a space's word spacing widens the horizontal advance instead of the vertical one.
    const GfxFont *font = state->getFont().get();
    if (font && font->getWMode() == 1 && nBytes == 1) {
        double ox, oy;
        if (untransformText(state, originX, originY, ox, oy)) {
            state->textTransformDelta(kVerticalOriginX * state->getFontSize(), oy, &originX,
                                      &originY);
        }
        if (code == 0x20) {
            const double wordSpace = state->getWordSpace();
            double wx, wy;
            state->textTransformDelta(wordSpace * state->getHorizScaling(), -wordSpace, &wx, &wy);
            dx += wx;
            dy += wy;
        }
    }

    // The engine's 32-bit Unicode values as UTF-16 code units: one unit for a value of the Basic
    // Multilingual Plane, a surrogate pair for one beyond it, U+FFFD for one past U+10FFFF.
    uint16_t inlineUnits[kInlineUnits];
    std::vector<uint16_t> manyUnits;
    uint16_t *units = inlineUnits;
    const int values = (u && uLen > 0) ? uLen : 0;
    if (2 * static_cast<int64_t>(values) > kInlineUnits) {
        manyUnits.resize(2 * static_cast<size_t>(values));
        units = manyUnits.data();
    }
    int count = 0;
    for (int i = 0; i < values; ++i) {
        const Unicode value = u[i];
        if (value <= 0xFFFF) {
            units[count++] = static_cast<uint16_t>(value);
        } else if (value <= 0x10FFFF) {
            units[count++] = static_cast<uint16_t>(0xD800 + ((value - 0x10000) >> 10));
            units[count++] = static_cast<uint16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            units[count++] = kReplacementCharacter;
        }
    }

    // Invisible text counts as text.
    if (collectingText) textCollector.addGlyphs(state, x, y, dx, dy, units, count);
    if (state->getRender() % 4 == 3) {
        return;
    }
    double x1, y1, dx1, dy1;
    state->transform(x - originX, y - originY, &x1, &y1);
    state->transformDelta(dx, dy, &dx1, &dy1);
    const int32_t deviceX = currentFont ? saturatingTrunc(x1 + 0.5) : saturatingTrunc(x1);
    const int32_t deviceY = currentFont ? saturatingTrunc(y1 + 0.5) : saturatingTrunc(y1);
    // The exact advance is the glyph's own width: positive character spacing after it is a gap
    // on the page, which Ghostscript uses for the word space of justified lines ("ne" then "ww"
    // with the word gap as character spacing), and which must part the words as any gap does.
    double advance = dx1;
    if (const double charSpace = state->getCharSpace(); charSpace > 0 && dy1 == 0) {
        double tx, ty, cx, cy;
        state->textTransformDelta(charSpace * state->getHorizScaling(), 0, &tx, &ty);
        state->transformDelta(tx, ty, &cx, &cy);
        if (cy == 0 && cx > 0 && cx < advance) advance -= cx;
    }
    const CaptureSurface::ExactRun exact{x1, advance, y1};
    surface().drawText(state, &clipRegion, 0, deviceX, deviceY, saturatingTrunc(dx1),
                       saturatingTrunc(dy1), units, count, &exact);
}

void RenderingDevice::beginMarkedContent(const char *name, Dict *properties) {
    surface().runFonts().beginMarkedContentSequence(name, properties);
}

void RenderingDevice::endMarkedContent(GfxState * /*state*/) {
    surface().runFonts().endMarkedContentSequence();
}

}  // namespace docmint
