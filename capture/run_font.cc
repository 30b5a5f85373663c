#include "capture/run_font.h"

#include "capture/font_family.h"
#include "capture/font_name_map.h"

// Object.h first: the engine's Dict.h compiles only after it.
#include <poppler/Object.h>
#include <poppler/Dict.h>
#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/XRef.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace docmint {

namespace {

// Style words, each list tried in order; the first one found is cut off with everything after it.
constexpr std::string_view kItalicWords[] = {",Italic", "-Italic", "Italic"};
constexpr std::string_view kBoldWords[] = {",Bold", "-Bold", "Bold", "-Black"};

template <size_t N>
bool cutAtFirstOf(std::string &name, const std::string_view (&words)[N]) {
    for (std::string_view word : words) {
        if (size_t at = name.find(word); at != std::string::npos) {
            name.resize(at);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string applyFontNameRules(std::string name, int32_t &bold, int32_t &italic) {
    if (cutAtFirstOf(name, kItalicWords)) {
        italic = 1;
    }
    if (cutAtFirstOf(name, kBoldWords)) {
        bold = 1;
    }
    if (size_t plus = name.find('+'); plus != std::string::npos) {
        name.erase(0, plus + 1);  // the subset tag
    }
    if (name.find("STHeiti") != std::string::npos) {
        name = "SimHei";
    }
    if (name.find("STSong") != std::string::npos) {
        name = "SimSun";
    }
    return name;
}

uint8_t fontCharset(const GfxFont &font, XRef *xref) {
    if (!font.isCIDFont() || !xref) {
        return kDefaultCharset;
    }
    const Ref id = *font.getID();
    // Fonts given as direct objects carry made-up references (generation 100000 and up) that name
    // no object of the file.
    if (id.num < 0 || id.gen < 0 || id.gen > 65535) {
        return kDefaultCharset;
    }
    Object fontDict = xref->fetch(id);
    if (!fontDict.isDict()) {
        return kDefaultCharset;
    }
    Object descendants = fontDict.dictLookup("DescendantFonts");
    if (!descendants.isArray() || descendants.arrayGetLength() < 1) {
        return kDefaultCharset;
    }
    Object descendant = descendants.arrayGet(0);
    if (!descendant.isDict()) {
        return kDefaultCharset;
    }
    Object charset = descendant.dictLookup("WinCharSet");
    return charset.isInt() ? static_cast<uint8_t>(charset.getInt()) : kDefaultCharset;
}

// ---- RunFonts -----------------------------------------------------------------------------------

RunFonts::RunFonts() = default;

RunFonts::~RunFonts() = default;

const std::string &RunFonts::CachedFont::mapped() {
    const uint64_t generation = fontMappingGeneration();
    if (mappedAt != generation) {
        mappedFace = mapFaceName(run.face);
        mappedAt = generation;
        // The user's pairs win over the family the name tells.
        run.document.family = family;
        const FontNameMap &table = fontNameMap();
        for (size_t i = 0; i < table.pdfNames.size() && i < table.osNames.size(); ++i) {
            if (table.pdfNames[i] == pdfName || table.pdfNames[i] == run.face) {
                run.document.family = table.osNames[i];
                break;
            }
        }
    }
    return mappedFace;
}

RunFonts::CachedFont *RunFonts::find(const GfxFont *font) {
    if (last_ < entries_.size() && entries_[last_].font.get() == font) {
        return &entries_[last_];
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].font.get() == font) {
            last_ = i;
            return &entries_[i];
        }
    }
    return nullptr;
}

RunFonts::CachedFont &RunFonts::add(const std::shared_ptr<GfxFont> &font, XRef *xref) {
    if (entries_.size() >= kMaxRunFonts) {
        entries_.erase(entries_.begin());
    }
    CachedFont entry;
    entry.font = font;
    RunFont &run = entry.run;
    run.hasFont = true;
    const std::optional<std::string> &name = font->getName();
    if (name && !name->empty()) {
        run.face = *name;
    }
    run.italic = font->getFlags() & kItalicFlag;
    run.bold = font->getFlags() & kForceBoldFlag;
    run.vertical = font->getWMode() == 1;
    run.charset = fontCharset(*font, xref);
    entry.charsetRead = xref != nullptr;
    // The document's family: none for Type 3 fonts, whose glyphs are drawings of the PDF's own.
    FamilyName named;
    if (font->getType() != fontType3 && name) named = familyOfFontName(*name);
    entry.pdfName = name ? *name : std::string();
    entry.family = named.family;
    run.document.family = named.family;
    run.document.bold = named.bold || run.bold != 0 || font->getWeight() >= GfxFont::W600;
    run.document.italic = named.italic || run.italic != 0;
    run.face = applyFontNameRules(std::move(run.face), run.bold, run.italic);
    entries_.push_back(std::move(entry));
    last_ = entries_.size() - 1;
    ++version_;
    return entries_.back();
}

void RunFonts::noteRunFontSource(const std::shared_ptr<GfxFont> &font, XRef *xref) {
    if (!font) {
        return;
    }
    CachedFont *entry = find(font.get());
    if (!entry) {
        add(font, xref);
    } else if (!entry->charsetRead && xref) {
        entry->run.charset = fontCharset(*font, xref);
        entry->charsetRead = true;
        ++version_;
    }
}

void RunFonts::forgetRunFonts() {
    entries_.clear();
    last_ = 0;
    ++version_;
}

RunFont RunFonts::resolveRunFont(const GfxState *state) {
    RunFont run;
    const GfxFont *font = state ? state->getFont().get() : nullptr;
    if (font) {
        CachedFont *entry = find(font);
        run = entry ? entry->run : add(state->getFont(), nullptr).run;
    }
    if ((!font || !run.vertical) && markedContentIsVertical()) {
        run.vertical = true;
    }
    return run;
}

RunFontView RunFonts::resolveMappedRunFont(const GfxState *state) {
    const GfxFont *font = state ? state->getFont().get() : nullptr;
    CachedFont *entry = &fontless_;
    if (font) {
        entry = find(font);
        if (!entry) {
            entry = &add(state->getFont(), nullptr);
        }
    }
    RunFontView view;
    view.run = &entry->run;
    view.face = &entry->mapped();
    view.vertical = entry->run.vertical || markedContentIsVertical();
    return view;
}

// ---- Geometry
// -------------------------------------------------------------------------------------

bool isSheared(double m11, double m12, double m21, double m22) {
    if (std::fabs(m12) < 0.0001 && std::fabs(m21) < 0.0001) {
        return false;
    }
    double a1 = (std::fabs(m12) < 0.000001 && std::fabs(m11) < 0.000001) ? 0 : std::atan2(m12, m11);
    double a2 = (std::fabs(m22) < 0.000001 && std::fabs(m21) < 0.000001) ? 0 : std::atan2(m22, m21);
    while (a1 < a2) {
        a1 += 6.28318530718;
    }
    return std::fabs(a1 - a2 - 1.5707963268) >= 0.000001;
}

bool needsVerticalFace(char16_t first) {
    return (first >= 0x3001 && first <= 0x300F) || first == 0x30FC || first >= 0xFF00;
}

void verticalGlyphOffset(int32_t advance, int32_t height, int32_t angle, int32_t &x, int32_t &y) {
    const double theta = angle * 0.017453292519444445;
    x = saturatingTrunc(x - std::sin(theta) * advance);
    y = saturatingTrunc(y - std::cos(theta) * height);
    int32_t c = angle % 360;
    if (c < 0) {
        c += 360;
    }
    const int32_t dx = height / 8;
    const int32_t dy = advance / 8;
    // Saturating sums: x and y may already sit at the integer range's ends.
    if (c <= 45 || c > 315) {
        x = saturatingAdd(x, dx);
        y = saturatingAdd(y, dy);
    } else if (c <= 135) {
        x = saturatingAdd(x, dx);
        y = saturatingAdd(y, -dy);
    } else {
        x = saturatingAdd(x, -dx);
        y = saturatingAdd(y, dy);
    }
}

RunGeometry runGeometry(double m11, double m12, double m21, double m22) {
    RunGeometry g;
    if (!(std::fabs(m11) < 0.000001 && std::fabs(m12) < 0.000001)) {
        g.angle = std::atan2(-m12, m11) * 57.295779;
    }
    const double hx = 1000 * m21;
    const double hy = 1000 * m22;
    double length = std::sqrt(hx * hx + hy * hy);
    if (length < 1 || (std::fabs(hx) < 0.000001 && std::fabs(hy) < 0.000001)) {
        length = 1;
    }
    g.fontHeight = saturatingTrunc(length * 0.001);
    return g;
}

void FontMatrixFacts::update(double m11, double m12, double m21, double m22) {
    const std::array<uint64_t, 4> key = {std::bit_cast<uint64_t>(m11), std::bit_cast<uint64_t>(m12),
                                         std::bit_cast<uint64_t>(m21),
                                         std::bit_cast<uint64_t>(m22)};
    if (valid && key == bits) {
        return;
    }
    bits = key;
    geometry = runGeometry(m11, m12, m21, m22);
    sheared = geometry.angle == 0 && isSheared(m11, m12, m21, m22);
    valid = true;
}

namespace {

// A run much wider or narrower than its height asks for a stretched font of half the advance;
// within 3 pixels the font keeps its natural width (0).
int32_t runWidth(int32_t advance, int32_t fontHeight) {
    const int64_t difference = int64_t{advance} - fontHeight;
    return (difference > 3 || difference < -3) ? advance / 2 : 0;
}

void placeRun(PlacedRun &placed, FontMatrixFacts &facts, const RunFont &run, bool vertical,
              std::string_view mappedFace, double m11, double m12, double m21, double m22,
              int32_t x, int32_t y, int32_t advance, char16_t first, uint8_t charset) {
    facts.update(m11, m12, m21, m22);
    const RunGeometry &geometry = facts.geometry;
    FontDescription &font = placed.font;
    font.italic = run.italic;
    if (facts.sheared) {
        font.italic = 1;  // an oblique text matrix is how italic is often faked
    }
    const int32_t angle = saturatingTrunc(geometry.angle + 0.5);
    placed.fontHeight = geometry.fontHeight;
    placed.x = x;
    placed.y = y;

    font.height = geometry.fontHeight;
    font.width = runWidth(advance, geometry.fontHeight);
    font.weight = run.bold ? 700 : 0;
    font.charset = charset;

    std::string &face = font.face;
    face.assign(mappedFace);
    if (vertical) {
        if (!face.empty() && face.front() == '@') {
            face.erase(0, 1);
        }
        if (needsVerticalFace(first)) {
            verticalGlyphOffset(advance, geometry.fontHeight, angle, placed.x, placed.y);
            face.insert(0, 1, '@');  // the OS's vertical variant of the face
        }
    }
    if (face.size() > kMaxFaceNameChars) {
        face.resize(kMaxFaceNameChars);
    }

    const int32_t escapement = (face.size() > 1 && face.front() == '@') ? 2700 : 0;
    int32_t orientation = saturatingTrunc(angle * 10.0 + escapement + 0.5);
    if (orientation < 0) {
        orientation += 3600;
    } else if (orientation >= 3600) {
        orientation -= 3600;
    }
    font.escapement = orientation;
    font.orientation = orientation;
}

}  // namespace

void movePlacedRun(PlacedRun &placed, int32_t x, int32_t y, int32_t advance) {
    placed.x = x;
    placed.y = y;
    placed.font.width = runWidth(advance, placed.fontHeight);
}

PlacedRun placeTextRun(const RunFont &run, double m11, double m12, double m21, double m22,
                       int32_t x, int32_t y, int32_t advance, char16_t first, uint8_t charset) {
    PlacedRun placed;
    FontMatrixFacts facts;
    placeRun(placed, facts, run, run.vertical, mapFaceName(run.face), m11, m12, m21, m22, x, y,
             advance, first, charset);
    return placed;
}

void RunFonts::placeMappedRun(PlacedRun &placed, const RunFontView &view, double m11, double m12,
                              double m21, double m22, int32_t x, int32_t y, int32_t advance,
                              char16_t first, uint8_t charset) {
    placeRun(placed, lastMatrix_, *view.run, view.vertical, *view.face, m11, m12, m21, m22, x, y,
             advance, first, charset);
}

// ---- Marked content
// -------------------------------------------------------------------------------

void RunFonts::beginMarkedContentSequence(const char *tag, const Dict *properties) {
    bool vertical = false;
    if (tag && properties && std::string_view(tag) == "PointText") {
        Object flag = properties->lookup("Vertical");
        vertical = flag.isBool() && flag.getBool();
    }
    verticalPointText_.push_back(vertical);
    verticalCount_ += vertical;
}

void RunFonts::endMarkedContentSequence() {
    if (verticalPointText_.empty()) {
        return;
    }
    verticalCount_ -= verticalPointText_.back();
    verticalPointText_.pop_back();
}

void RunFonts::clearMarkedContent() {
    verticalPointText_.clear();
    verticalCount_ = 0;
}

}  // namespace docmint
