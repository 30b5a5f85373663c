/*
 * Turns the engine's device calls into lines of text. The overrides format their arguments with
 * the helpers at the top and pass the line to record, which appends it to lines_ unless updateAll
 * is running; painting and clipping calls go through recordPath first, which adds point counts and
 * a device box. The query methods select lines by the name before the first space, and
 * traceArgument picks out one value, so both depend on the space as the separator. Beside the
 * lines, drawChar collects Unicode in shownText_ and startPage keeps the page's cross-reference
 * table for derived devices.
 */
#include "tests/support/trace_device.h"

#include <poppler/Annot.h>
#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/Link.h>
#include <poppler/Stream.h>
#include <poppler/goo/GooString.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace docmint::test {

namespace {

// A number rounded to two decimals in its shortest classic form: "72", "8.67", "-0.5", "nan".
std::string number(double value) {
    // Tested first so that a NaN reads the same whatever its sign bit.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // For 8.666 this rounds 866.6 to 867 and gives 8.67. A small negative such as -0.001 becomes
    // negative zero, which compares equal to 0 and is replaced on the next line.
    double rounded = std::round(value * 100) / 100;
    if (rounded == 0) rounded = 0;  // no "-0"
    char buffer[64];
    // Without a format argument to_chars writes the shortest text that reads back as the same
    // double, whatever the locale. It takes scientific notation when that is shorter, so 100000
    // gives "1e+05".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded);
    return error == std::errc() ? std::string(buffer, end) : "?";
}

std::string numbers(std::initializer_list<double> values) {
    std::string out;
    for (double value : values) {
        // An empty out marks the first value reliably, because number never returns an empty
        // string. The values 72 and 92 give "72,92", with no space that would split the argument.
        if (!out.empty()) out += ',';
        out += number(value);
    }
    return out;
}

std::string flag(bool value) { return value ? "1" : "0"; }

// Bytes as "(...)": printable ASCII as it is, anything else (the space and the backslash too) as
// \xNN, so that a line splits at its spaces.
std::string quotedBytes(std::string_view bytes) {
    std::string out = "(";
    // The unsigned type keeps bytes above 0x7F from being sign-extended: 0xE9 prints as \xE9, not
    // as eight digits. Escaping the backslash as \x5C means a backslash in the output can only
    // start an escape, and "a b" becomes (a\x20b).
    for (unsigned char c : bytes) {
        if (c > 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    return out + ")";
}

std::string colorText(const GfxRGB &rgb) {
    // Room for exactly "#", six hex digits and the terminator. colToByte brings each component
    // into 0 to 255, so no pair grows beyond two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colToByte(rgb.r), colToByte(rgb.g),
                  colToByte(rgb.b));
    return text;
}

std::string fillColor(GfxState *state) {
    GfxRGB rgb;
    // The state converts from the current fill colour space, so a gray or CMYK colour also appears
    // as RGB in the trace.
    state->getFillRGB(&rgb);
    return colorText(rgb);
}

std::string strokeColor(GfxState *state) {
    GfxRGB rgb;
    state->getStrokeRGB(&rgb);
    return colorText(rgb);
}

const char *fontTypeName(GfxFontType type) {
    switch (type) {
        case fontType1:
            return "Type1";
        case fontType1C:
            return "Type1C";
        case fontType1COT:
            return "Type1COT";
        case fontType3:
            return "Type3";
        case fontTrueType:
            return "TrueType";
        case fontTrueTypeOT:
            return "TrueTypeOT";
        case fontCIDType0:
            return "CIDType0";
        case fontCIDType0C:
            return "CIDType0C";
        case fontCIDType0COT:
            return "CIDType0COT";
        case fontCIDType2:
            return "CIDType2";
        case fontCIDType2OT:
            return "CIDType2OT";
        default:
            return "unknown";
    }
}

const char *actionName(const LinkAction *action) {
    // processLink passes null both for a missing link and for a link without an action.
    if (action == nullptr) return "none";
    switch (action->getKind()) {
        case actionGoTo:
            return "GoTo";
        case actionGoToR:
            return "GoToR";
        case actionLaunch:
            return "Launch";
        case actionURI:
            return "URI";
        case actionNamed:
            return "Named";
        default:
            return "other";
    }
}

// The device box of the unit square under the current matrix: where an image lands.
std::string imageBox(GfxState *state) {
    // The box starts inverted, minimum at infinity and maximum at minus infinity, so the first
    // corner sets all four sides.
    double xMin = std::numeric_limits<double>::infinity(), yMin = xMin;
    double xMax = -xMin, yMax = -xMin;
    // All four corners are needed, as a rotation or flip can make any of them the extreme. With
    // the matrix 80,0,0,20,100,280 they land on (100,280), (180,280), (100,300) and (180,300),
    // which gives the box 100,280,180,300.
    const double corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto &corner : corners) {
        double x, y;
        state->transform(corner[0], corner[1], &x, &y);
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
    return numbers({xMin, yMin, xMax, yMax});
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string spaceName(GfxImageColorMap *colorMap) {
    if (colorMap == nullptr || colorMap->getColorSpace() == nullptr) return "none";
    return GfxColorSpace::getColorSpaceModeName(colorMap->getColorSpace()->getMode());
}

// The kind is that of the outermost filter, the last one to decode, so JPEG data wrapped in
// ASCII85 still counts as DCT.
bool isDct(Stream *str) { return str != nullptr && str->getKind() == strDCT; }

// A line without arguments, such as "endPage", has no space: find returns npos and substr yields
// the whole line. The result is a view into the argument, so it must not outlive that string.
std::string_view callName(std::string_view line) { return line.substr(0, line.find(' ')); }

bool named(std::string_view line, std::initializer_list<std::string_view> names) {
    // Whole names are compared, so "clip" does not select "clipToStrokePath" lines.
    return std::find(names.begin(), names.end(), callName(line)) != names.end();
}

}  // namespace

// ---- What was recorded ------------------------------------------------------------------------

std::vector<std::string> TraceDevice::linesOf(std::initializer_list<std::string_view> names) const {
    std::vector<std::string> out;
    for (const std::string &line : lines_) {
        // An empty list selects nothing here, whereas calls treats it as a request for every line.
        if (named(line, names)) out.push_back(line);
    }
    return out;
}

std::vector<std::string> TraceDevice::calls(std::initializer_list<std::string_view> names) const {
    std::vector<std::string> out;
    for (const std::string &line : lines_) {
        if (names.size() == 0 || named(line, names)) out.emplace_back(callName(line));
    }
    return out;
}

std::string TraceDevice::text() const {
    std::string out;
    for (const std::string &line : lines_) out += line + "\n";
    return out;
}

void TraceDevice::clear() {
    // Only the recorded output goes; xref_ stays, so a derived device can clear in the middle of a
    // page and still use the table.
    lines_.clear();
    shownText_.clear();
}

void TraceDevice::record(std::string line) {
    // The filter sits here rather than in the overrides, so lines that a derived device records
    // during updateAll are dropped too.
    if (!insideUpdateAll_) lines_.push_back(std::move(line));
}

void TraceDevice::recordPath(const char *name, GfxState *state, std::string extra) {
    // The path is still in user space, so each point goes through the current matrix before it
    // enters the box. The box covers the stored points, Bézier control points included, and can
    // therefore be larger than the curve itself; line width is not added. A null path counts as
    // one with no subpaths.
    const GfxPath *path = state->getPath();
    int points = 0;
    double xMin = std::numeric_limits<double>::infinity(), yMin = xMin;
    double xMax = -xMin, yMax = -xMin;
    for (int i = 0; path != nullptr && i < path->getNumSubpaths(); ++i) {
        const GfxSubpath *subpath = path->getSubpath(i);
        for (int j = 0; j < subpath->getNumPoints(); ++j, ++points) {
            double x, y;
            state->transform(subpath->getX(j), subpath->getY(j), &x, &y);
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
    }
    std::string line = std::string(name) +
                       " subpaths=" + std::to_string(path ? path->getNumSubpaths() : 0) +
                       " points=" + std::to_string(points);
    // Without points the limits are still infinite, so the box is left out rather than printed as
    // inf,inf,-inf,-inf.
    if (points > 0) line += " box=" + numbers({xMin, yMin, xMax, yMax});
    record(line + extra);
}

// ---- Pages and state ----------------------------------------------------------------------------

void TraceDevice::startPage(int pageNum, GfxState *state, XRef *xref) {
    xref_ = xref;
    // The size is the state's page size in device pixels: a 612 by 792 point page reads 612x792 at
    // 72 dpi and 1224x1584 at 144 dpi. A null state gives 0x0.
    record("startPage page=" + std::to_string(pageNum) +
           " size=" + number(state ? state->getPageWidth() : 0) + "x" +
           number(state ? state->getPageHeight() : 0));
}

void TraceDevice::endPage() { record("endPage"); }
void TraceDevice::saveState(GfxState * /*state*/) { record("saveState"); }
void TraceDevice::restoreState(GfxState * /*state*/) { record("restoreState"); }

void TraceDevice::updateAll(GfxState *state) {
    // This must come before the flag is set, or record would drop the line that stands for the
    // whole update.
    record("updateAll");
    // The engine's own updateAll reports every part of the state through the calls below, which
    // reach derived devices as usual; their lines would only repeat this one.
    insideUpdateAll_ = true;
    OutputDev::updateAll(state);
    insideUpdateAll_ = false;
}

// The six values are the matrix just concatenated, as with the operands of a cm operator, not the
// resulting total. The accumulated effect shows in the transformed coordinates of later lines.
void TraceDevice::updateCTM(GfxState * /*state*/, double m11, double m12, double m21, double m22,
                            double m31, double m32) {
    record("updateCTM m=" + numbers({m11, m12, m21, m22, m31, m32}));
}

void TraceDevice::updateLineDash(GfxState *state) {
    double phase = 0;
    // The phase comes back through the pointer and the dash lengths as the return value. A solid
    // line has no lengths and gives "dashes= phase=0".
    const std::vector<double> &dashes = state->getLineDash(&phase);
    std::string line = "updateLineDash dashes=";
    for (size_t i = 0; i < dashes.size(); ++i) line += (i ? "," : "") + number(dashes[i]);
    record(line + " phase=" + number(phase));
}

void TraceDevice::updateLineJoin(GfxState *state) {
    record("updateLineJoin join=" + std::to_string(state->getLineJoin()));
}

void TraceDevice::updateLineCap(GfxState *state) {
    record("updateLineCap cap=" + std::to_string(state->getLineCap()));
}

void TraceDevice::updateLineWidth(GfxState *state) {
    // This width is in user space, unlike the boxes: under a matrix that scales by 2, a width of 1
    // is still recorded as 1.
    record("updateLineWidth width=" + number(state->getLineWidth()));
}

void TraceDevice::updateFillColor(GfxState *state) {
    record("updateFillColor color=" + fillColor(state));
}

void TraceDevice::updateStrokeColor(GfxState *state) {
    record("updateStrokeColor color=" + strokeColor(state));
}

void TraceDevice::updateFont(GfxState *state) {
    // The pointer is borrowed from the state, which keeps the font alive during this call.
    const GfxFont *font = state->getFont().get();
    if (font == nullptr) {
        record("updateFont none");
        return;
    }
    // A font without a name, as Type 3 fonts may be, leaves "name=" with an empty value. The size
    // is the one set with the font, before the text matrix or page scale is applied.
    record("updateFont font=" + font->getTag() + " name=" + font->getName().value_or("") +
           " type=" + fontTypeName(font->getType()) + " wmode=" + std::to_string(font->getWMode()) +
           " size=" + number(state->getFontSize()));
}

void TraceDevice::updateRender(GfxState *state) {
    // The number is PDF's text rendering mode; 3 is invisible text, which still arrives through
    // drawChar.
    record("updateRender mode=" + std::to_string(state->getRender()));
}

// ---- Paths --------------------------------------------------------------------------------------

void TraceDevice::stroke(GfxState *state) {
    // The extra text goes after the box, so colour and width end the line whether or not there is
    // a box.
    recordPath("stroke", state,
               " color=" + strokeColor(state) + " width=" + number(state->getLineWidth()));
}

void TraceDevice::fill(GfxState *state) { recordPath("fill", state, " color=" + fillColor(state)); }

void TraceDevice::eoFill(GfxState *state) {
    // The line has the same form as for fill; only the call name tells the even-odd rule from the
    // nonzero one.
    recordPath("eoFill", state, " color=" + fillColor(state));
}

// The box of a clip call is that of the new path alone, not of its intersection with the clip
// already in force.
void TraceDevice::clip(GfxState *state) { recordPath("clip", state, ""); }
void TraceDevice::eoClip(GfxState *state) { recordPath("eoClip", state, ""); }
void TraceDevice::clipToStrokePath(GfxState *state) { recordPath("clipToStrokePath", state, ""); }

// ---- Text and marked content --------------------------------------------------------------------

void TraceDevice::beginTextObject(GfxState * /*state*/) { record("beginTextObject"); }
void TraceDevice::endTextObject(GfxState * /*state*/) { record("endTextObject"); }

void TraceDevice::beginString(GfxState * /*state*/, const GooString *s) {
    // The length is passed explicitly because string bytes may contain zeros, as two-byte codes
    // often do; a plain C string would stop at the first. A null string is recorded as "()".
    record("beginString bytes=" +
           quotedBytes(s ? std::string_view(s->c_str(), s->getLength()) : std::string_view()));
}

void TraceDevice::endString(GfxState * /*state*/) { record("endString"); }

void TraceDevice::drawChar(GfxState *state, double x, double y, double dx, double dy,
                           double originX, double originY, CharCode code, int /*nBytes*/,
                           const Unicode *u, int uLen) {
    std::string line = "drawChar code=" + std::to_string(code) + " u=";
    // One character code can map to several code points: an fi ligature may give "u=U+0066,U+0069"
    // and adds both to shownText_. A code without a mapping leaves "u=" empty and adds nothing, so
    // shownText_ need not have one entry per drawChar line.
    for (int i = 0; u != nullptr && i < uLen; ++i) {
        char unit[16];
        std::snprintf(unit, sizeof unit, "%sU+%04X", i ? "," : "", static_cast<unsigned>(u[i]));
        line += unit;
        shownText_ += static_cast<char32_t>(u[i]);
    }
    double deviceX, deviceY, advanceX, advanceY;
    // Subtracting the origin offset gives the point where the glyph is drawn, which matters for
    // vertical writing. The position takes the full matrix, so on an unrotated page 792 high at 72
    // dpi the point (72,700) becomes 72,92. The advance is a distance, so transformDelta leaves
    // the translation out.
    state->transform(x - originX, y - originY, &deviceX, &deviceY);
    state->transformDelta(dx, dy, &advanceX, &advanceY);
    record(line + " at=" + numbers({deviceX, deviceY}) +
           " advance=" + numbers({advanceX, advanceY}));
}

void TraceDevice::beginMarkedContent(const char *name, Dict *properties) {
    // Only the presence of a property dictionary is recorded, not its contents.
    record("beginMarkedContent tag=" + std::string(name ? name : "") +
           " properties=" + flag(properties != nullptr));
}

void TraceDevice::endMarkedContent(GfxState * /*state*/) { record("endMarkedContent"); }

void TraceDevice::markPoint(const char *name) {
    // This overload writes no properties field, so its lines can be told from those of the
    // overload below, which always have one.
    record("markPoint tag=" + std::string(name ? name : ""));
}

void TraceDevice::markPoint(const char *name, Dict *properties) {
    record("markPoint tag=" + std::string(name ? name : "") +
           " properties=" + flag(properties != nullptr));
}

// ---- Images -------------------------------------------------------------------------------------

void TraceDevice::drawImageMask(GfxState *state, Object *ref, Stream *str, int width, int height,
                                bool invert, bool interpolate, bool inlineImg) {
    record("drawImageMask size=" + sizeText(width, height) + " box=" + imageBox(state) +
           " invert=" + flag(invert) + " dct=" + flag(isDct(str)) + " inline=" + flag(inlineImg));
    // The base skips the data of an inline image, as a device that reads it would.
    OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inlineImg);
}

void TraceDevice::drawImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                            GfxImageColorMap *colorMap, bool interpolate, const int *maskColors,
                            bool inlineImg) {
    // An image without a colour map is recorded with space=none and bits=0. The line is written
    // before the base call, which may consume the stream.
    record("drawImage size=" + sizeText(width, height) + " space=" + spaceName(colorMap) +
           " bits=" + std::to_string(colorMap ? colorMap->getBits() : 0) +
           " box=" + imageBox(state) + " colorKey=" + flag(maskColors != nullptr) +
           " dct=" + flag(isDct(str)) + " inline=" + flag(inlineImg));
    OutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors,
                         inlineImg);
}

void TraceDevice::drawMaskedImage(GfxState *state, Object * /*ref*/, Stream * /*str*/, int width,
                                  int height, GfxImageColorMap *colorMap, bool /*interpolate*/,
                                  Stream * /*maskStr*/, int maskWidth, int maskHeight,
                                  bool maskInvert, bool /*maskInterpolate*/) {
    // The base is not called here: its version falls back to drawImage, which would reach the
    // override above and record the same image twice.
    record("drawMaskedImage size=" + sizeText(width, height) + " space=" + spaceName(colorMap) +
           " mask=" + sizeText(maskWidth, maskHeight) + " maskInvert=" + flag(maskInvert) +
           " box=" + imageBox(state));
}

void TraceDevice::drawSoftMaskedImage(GfxState *state, Object * /*ref*/, Stream * /*str*/,
                                      int width, int height, GfxImageColorMap *colorMap,
                                      bool /*interpolate*/, Stream * /*maskStr*/, int maskWidth,
                                      int maskHeight, GfxImageColorMap * /*maskColorMap*/,
                                      bool /*maskInterpolate*/) {
    // As with drawMaskedImage, calling the base would add a drawImage line. The two sizes are
    // separate because a soft mask may have a different resolution from its image.
    record("drawSoftMaskedImage size=" + sizeText(width, height) + " space=" + spaceName(colorMap) +
           " mask=" + sizeText(maskWidth, maskHeight) + " box=" + imageBox(state));
}

// ---- Transparency -------------------------------------------------------------------------------

void TraceDevice::beginTransparencyGroup(GfxState * /*state*/, const double * /*bbox*/,
                                         GfxColorSpace * /*blendingColorSpace*/, bool isolated,
                                         bool knockout, bool forSoftMask) {
    // With softMask=1 the group's result becomes a mask, so setSoftMask follows its end instead of
    // paintTransparencyGroup.
    record("beginTransparencyGroup isolated=" + flag(isolated) + " knockout=" + flag(knockout) +
           " softMask=" + flag(forSoftMask));
}

void TraceDevice::endTransparencyGroup(GfxState * /*state*/) { record("endTransparencyGroup"); }

void TraceDevice::paintTransparencyGroup(GfxState * /*state*/, const double * /*bbox*/) {
    record("paintTransparencyGroup");
}

void TraceDevice::setSoftMask(GfxState * /*state*/, const double * /*bbox*/, bool alpha,
                              Function * /*transferFunc*/, GfxColor * /*backdropColor*/) {
    // alpha=1 means the mask is taken from the group's alpha, alpha=0 from its luminosity.
    record("setSoftMask alpha=" + flag(alpha));
}

void TraceDevice::clearSoftMask(GfxState * /*state*/) { record("clearSoftMask"); }

// ---- Links --------------------------------------------------------------------------------------

void TraceDevice::processLink(AnnotLink *link) {
    // The zeros stand for a null link. No matrix is applied, so the rectangle is in the
    // annotation's own page coordinates, unlike the device boxes of the other lines.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (link != nullptr) link->getRect(&x1, &y1, &x2, &y2);
    record("processLink rect=" + numbers({x1, y1, x2, y2}) +
           " action=" + actionName(link ? link->getAction() : nullptr));
}

std::string traceArgument(std::string_view line, std::string_view key) {
    // The leading space and the "=" make the key match as a whole: "mask" finds "mask=2x2" but
    // neither "maskInvert=0" nor "softMask=1".
    const std::string pattern = " " + std::string(key) + "=";
    const size_t at = line.find(pattern);
    if (at == std::string_view::npos) return {};
    const size_t start = at + pattern.size();
    // In "drawImage size=2x2 space=DeviceRGB" the key "size" matches at 9, the value starts at 15
    // and the next space is at 18, which leaves "2x2". For the last argument find returns npos,
    // and substr cuts the oversized length at the end of the line. An argument with an empty value
    // gives the same result as a missing one.
    return std::string(line.substr(start, line.find(' ', start) - start));
}

}  // namespace docmint::test
