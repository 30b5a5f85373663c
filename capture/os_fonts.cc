#include "capture/os_fonts.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <string_view>
#include <tuple>
#include <unordered_set>

namespace docmint {

namespace {

std::string foldCase(std::string_view name) {
    std::string folded(name);
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

struct OsFontList {
    std::vector<std::string> names;
    std::unordered_set<std::string> folded;
};

// Process-wide and never destroyed: other static objects may still map names at exit.
OsFontList &fontList() {
    static OsFontList *list = new OsFontList;
    return *list;
}

void enumerateFamilies(OsFontList &list) {
    if (!FcInit()) {
        return;
    }
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *fonts = (pattern && objects) ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8 *family = nullptr;
            // A font may carry several family names (localised or style-linked ones): each counts.
            for (int n = 0;
                 FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
                std::string name(reinterpret_cast<const char *>(family));
                list.folded.insert(foldCase(name));
                list.names.push_back(std::move(name));
            }
        }
        FcFontSetDestroy(fonts);
    }
    if (objects) {
        FcObjectSetDestroy(objects);
    }
    if (pattern) {
        FcPatternDestroy(pattern);
    }
}

OsFontList &builtList() {
    OsFontList &list = fontList();
    if (list.names.empty()) {
        enumerateFamilies(list);
    }
    return list;
}

cairo_font_face_t *fontconfigFace(const FontDescription &font) {
    std::string_view family = font.face;
    if (!family.empty() && family.front() == '@') {
        family.remove_prefix(1);  // the vertical variant is drawn from the plain face
    }
    FcPattern *pattern = FcPatternCreate();
    if (!pattern) {
        return nullptr;
    }
    if (!family.empty()) {
        std::string name(family);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        font.weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        return nullptr;
    }
    cairo_font_face_t *face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        return nullptr;
    }
    return face;
}

FontFaceFactory faceFactory = fontconfigFace;

// Matched faces by (face name, bold, italic): fontconfig matching is far too slow to run per glyph.
struct FaceKey {
    std::string face;
    bool bold = false;
    bool italic = false;
};

// Orders keys and looks them up by a description without building a key.
struct FaceKeyLess {
    using is_transparent = void;
    static auto tie(const FaceKey &k) { return std::tie(k.face, k.bold, k.italic); }
    bool operator()(const FaceKey &a, const FaceKey &b) const { return tie(a) < tie(b); }
    static auto tie(const FontDescription &f) {
        return std::make_tuple(std::string_view(f.face), f.weight >= 700, f.italic != 0);
    }
    static auto view(const FaceKey &k) {
        return std::make_tuple(std::string_view(k.face), k.bold, k.italic);
    }
    bool operator()(const FaceKey &a, const FontDescription &b) const { return view(a) < tie(b); }
    bool operator()(const FontDescription &a, const FaceKey &b) const { return tie(a) < view(b); }
};

struct FaceCache {
    std::map<FaceKey, cairo_font_face_t *, FaceKeyLess> faces;
    // The entry found last: the glyphs of a run of text share their face.
    const FaceKey *lastKey = nullptr;
    cairo_font_face_t *lastFace = nullptr;
};

FaceCache &faceCache() {
    static auto *cache = new FaceCache;
    return *cache;
}

void clearFaceCache() {
    FaceCache &cache = faceCache();
    for (auto &entry : cache.faces) {
        cairo_font_face_destroy(entry.second);
    }
    cache.faces.clear();
    cache.lastKey = nullptr;
    cache.lastFace = nullptr;
}

// Faces kept at most; the face names reaching here are installed or configured ones, so the
// limit is only a guard against a mapping table of thousands of names.
constexpr size_t kMaxCachedFaces = 256;

}  // namespace

const std::vector<std::string> &osFontList() { return builtList().names; }

bool isOsFontFamily(std::string_view name) { return builtList().folded.count(foldCase(name)) != 0; }

cairo_font_face_t *osFontFace(const FontDescription &font) {
    FaceCache &cache = faceCache();
    const bool bold = font.weight >= 700;
    const bool italic = font.italic != 0;
    if (cache.lastKey && cache.lastKey->bold == bold && cache.lastKey->italic == italic &&
        cache.lastKey->face == font.face) {
        return cache.lastFace;
    }
    if (auto found = cache.faces.find(font); found != cache.faces.end()) {
        cache.lastKey = &found->first;
        cache.lastFace = found->second;
        return found->second;
    }
    cairo_font_face_t *face = faceFactory(font);
    if (!face) {
        return nullptr;  // not cached: a later run may succeed (fonts installed meanwhile)
    }
    if (cache.faces.size() >= kMaxCachedFaces) {
        clearFaceCache();
    }
    auto added = cache.faces.emplace(FaceKey{font.face, bold, italic}, face).first;
    cache.lastKey = &added->first;
    cache.lastFace = face;
    return face;
}

void setFontFaceFactory(FontFaceFactory factory) {
    clearFaceCache();
    faceFactory = factory ? factory : fontconfigFace;
}

}  // namespace docmint
