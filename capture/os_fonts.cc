/*
 * Lists the installed font families through fontconfig and makes cairo faces for text runs.
 * Queries of the list go through builtList, which fills it under a mutex and then hands out a
 * reference. OsFaceCache::face tries the entry found last, then the map, and only then the
 * factory, by default fontconfigFace. The list is shared by the whole process, whereas the faces
 * belong to their cache, whose methods take no lock.
 */
#include "capture/os_fonts.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <mutex>
#include <unordered_set>

namespace docmint {

std::string foldCase(std::string_view name) {
    std::string folded(name);
    for (char &c : folded) {
        // Bytes outside A to Z, including those of accented UTF-8 letters, pass unchanged whatever
        // the locale.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

namespace {

struct OsFontList {
    std::vector<std::string> names;
    std::unordered_set<std::string> folded;
};

// Process-wide and never destroyed (see os_fonts.h).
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
    // The empty pattern matches every font; the object set limits the result to family names.
    FcFontSet *fonts = (pattern && objects) ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8 *family = nullptr;
            // A font may carry several family names (localised or style-linked ones): each counts.
            for (int n = 0;
                 FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
                // The string belongs to the font set, so it is copied before FcFontSetDestroy
                // frees it.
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

// One thread at a time builds the list; the others wait for it.
std::mutex &listLock() {
    static std::mutex *lock = new std::mutex;
    return *lock;
}

OsFontList &builtList() {
    OsFontList &list = fontList();
    std::lock_guard<std::mutex> hold(listLock());
    // Tested under the lock, so a thread that waited finds the names and does not add them twice.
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
    // Both substitutions must come before FcFontMatch, which expects a pattern completed by the
    // configuration's rules and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        return nullptr;
    }
    cairo_font_face_t *face = cairo_ft_font_face_create_for_pattern(match);
    // The cairo face holds its own reference to the pattern, so this one can go.
    FcPatternDestroy(match);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        return nullptr;
    }
    return face;
}

}  // namespace

const std::vector<std::string> &osFontList() { return builtList().names; }

void prepareOsFontList() { builtList(); }

bool isOsFontFamily(std::string_view name) { return builtList().folded.count(foldCase(name)) != 0; }

cairo_font_face_t *OsFaceCache::face(const FontDescription &font) {
    // Must agree with the threshold in fontconfigFace: weights 0 and 600 share the regular face,
    // 700 and 900 the bold one. Size and charset take no part in the key.
    const bool bold = font.weight >= 700;
    const bool italic = font.italic != 0;
    if (lastKey_ && lastKey_->bold == bold && lastKey_->italic == italic &&
        lastKey_->face == font.face) {
        return lastFace_;
    }
    if (auto found = faces_.find(font); found != faces_.end()) {
        lastKey_ = &found->first;
        lastFace_ = found->second;
        return found->second;
    }
    cairo_font_face_t *made = (factory_ ? factory_ : fontconfigFace)(font);
    if (!made) {
        return nullptr;
    }
    // With 256 faces held, a new one empties the cache first; `made` is not in the map yet and so
    // survives.
    if (faces_.size() >= kMaxFaces) {
        clear();
    }
    auto added = faces_.emplace(Key{font.face, bold, italic}, made).first;
    // Map nodes do not move on insertion, so this pointer holds until clear.
    lastKey_ = &added->first;
    lastFace_ = made;
    return made;
}

void OsFaceCache::setFactory(FontFaceFactory factory) {
    clear();
    factory_ = factory;
}

void OsFaceCache::clear() {
    for (auto &entry : faces_) {
        cairo_font_face_destroy(entry.second);
    }
    faces_.clear();
    lastKey_ = nullptr;
    lastFace_ = nullptr;
    ++version_;
}

}  // namespace docmint
