/*
 * Measures text by having fontconfig choose a face, accepting it only when its family is strongly
 * bound to the requested name, and reading its advances through FreeType. advances() looks in
 * faces_ first and calls open() on a miss; a refusal is cached as null, so it is not retried until
 * the cache is emptied. Each face keeps its own map of measured characters.
 */
#include "capture/family_metrics.h"

#include "capture/os_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <unordered_map>

namespace docmint {

namespace {

constexpr int64_t kMilli = 1000;

// The families fontconfig holds to be `family` itself: the name and the ones its configuration
// binds strongly to it (the metric aliases), without the weak fallbacks that any name gets.
std::vector<std::string> boundFamilies(FcPattern *pattern) {
    // The names are case-folded copies, so they outlive the pattern and compare with the equally
    // folded names of the match.
    std::vector<std::string> names;
    FcValue value;
    FcValueBinding binding;
    for (int n = 0;
         FcPatternGetWithBinding(pattern, FC_FAMILY, n, &value, &binding) == FcResultMatch; ++n) {
        if (binding == FcValueBindingStrong && value.type == FcTypeString)
            names.push_back(foldCase(reinterpret_cast<const char *>(value.u.s)));
    }
    return names;
}

}  // namespace

// Owns the FreeType face, which must be closed while its library still exists.
struct FamilyMetrics::Face {
    FT_Face face = nullptr;
    std::unordered_map<char16_t, uint16_t> advances;

    ~Face() {
        if (face != nullptr) FT_Done_Face(face);
    }
};

FamilyMetrics::FamilyMetrics() = default;

FamilyMetrics::~FamilyMetrics() {
    // Faces go first: FT_Done_FreeType destroys the library's remaining faces, and closing them
    // afterwards would touch freed memory.
    faces_.clear();
    if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

std::unique_ptr<FamilyMetrics::Face> FamilyMetrics::open(const std::string &family, bool bold,
                                                         bool italic) {
    if (family.empty() || !FcInit()) return nullptr;
    if (library_ == nullptr) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) return nullptr;
        library_ = library;
    }
    FcPattern *pattern = FcPatternCreate();
    if (pattern == nullptr) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The substitution adds the aliases to the pattern, so boundFamilies() has to read it after
    // this call and before the pattern is destroyed.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    const std::vector<std::string> bound = boundFamilies(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return nullptr;
    // FcFontMatch returns the nearest font even for an unknown name, so a match alone proves
    // nothing. A font may list several family names; one found among the bound names is enough.
    bool same = false;
    FcChar8 *name = nullptr;
    for (int n = 0; !same && FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; ++n)
        same = std::find(bound.begin(), bound.end(),
                         foldCase(reinterpret_cast<const char *>(name))) != bound.end();
    FcChar8 *file = nullptr;
    int index = 0;
    std::unique_ptr<Face> face;
    // The file string belongs to the match, which is therefore destroyed only after the face is
    // opened.
    if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FT_Face opened = nullptr;
        if (FT_New_Face(static_cast<FT_Library>(library_), reinterpret_cast<const char *>(file),
                        index, &opened) == 0) {
            face = std::make_unique<Face>();
            face->face = opened;
            // A face without an em size, such as a bitmap-only one, would make advances() divide
            // by zero.
            if (opened->units_per_EM == 0) face.reset();
        }
    }
    FcPatternDestroy(match);
    return face;
}

std::optional<std::vector<uint16_t>> FamilyMetrics::advances(std::string_view family, bool bold,
                                                             bool italic,
                                                             std::u16string_view chars) {
    Key key{std::string(family), bold, italic};
    auto found = faces_.find(key);
    if (found == faces_.end()) {
        // Emptied only on a miss and before the insertion, so no iterator in use is lost: with 64
        // entries held, the 65th key starts a new cache.
        if (faces_.size() >= kMaxFaces) faces_.clear();
        auto face = open(std::get<0>(key), bold, italic);
        found = faces_.emplace(std::move(key), std::move(face)).first;
    }
    Face *face = found->second.get();
    if (face == nullptr) return std::nullopt;
    std::vector<uint16_t> out;
    out.reserve(chars.size());
    for (char16_t c : chars) {
        auto known = face->advances.find(c);
        if (known == face->advances.end()) {
            uint16_t milliEm = 0;
            const FT_UInt glyph = FT_Get_Char_Index(face->face, c);
            FT_Fixed advance = 0;
            if (glyph != 0 && FT_Get_Advance(face->face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) {
                // FT_LOAD_NO_SCALE gives font units: 1139 at 2048 units per em becomes 1139 * 1000
                // / 2048 = 556, the fraction dropped. The clamp turns a negative advance into 0
                // and holds a huge one at 65535 instead of letting it wrap.
                const int64_t scaled = int64_t{advance} * kMilli / face->face->units_per_EM;
                milliEm = static_cast<uint16_t>(std::clamp<int64_t>(scaled, 0, UINT16_MAX));
            }
            known = face->advances.emplace(c, milliEm).first;
        }
        // One value per UTF-16 code unit, in input order, so the result is as long as chars.
        out.push_back(known->second);
    }
    return out;
}

}  // namespace docmint
