// The operating system's fonts, as fontconfig knows them: the list of installed family names that
// the font name mapping compares candidates against, and the faces that text runs are made with.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

typedef struct _cairo_font_face cairo_font_face_t;

namespace docmint {

// Every family name of every installed font, in the order fontconfig lists them (a name may occur
// several times). Process-wide: enumerated on first use and kept until the process ends (its size
// is set by the fonts installed); enumerated again only while it is empty.
const std::vector<std::string> &osFontList();

// Builds osFontList() now if it is empty. Any thread may call it, for example while the document
// is opened, so that the first text run finds the list made; a run that comes first waits for it.
void prepareOsFontList();

// Whether the name equals an entry of osFontList() without regard to (ASCII) case. One hash
// lookup: the list is folded once when it is built.
bool isOsFontFamily(std::string_view name);

// `name` with its ASCII capitals made small, as font names are compared.
std::string foldCase(std::string_view name);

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

// Makes the face for a description, or null; the result belongs to the caller.
using FontFaceFactory = cairo_font_face_t *(*)(const FontDescription &font);

// The faces made for text runs, by face name, weight and slant: fontconfig matching is far too slow
// to run per glyph. Each capture surface has its own, so the faces go with the surface (and the
// document) that used them.
class OsFaceCache {
public:
    // Faces kept at most; the face names reaching here are installed or configured ones, so the
    // limit is only a guard against a mapping table of thousands of names. When it is reached the
    // cache starts afresh.
    static constexpr size_t kMaxFaces = 256;

    OsFaceCache() = default;
    ~OsFaceCache() { clear(); }
    OsFaceCache(const OsFaceCache &) = delete;
    OsFaceCache &operator=(const OsFaceCache &) = delete;

    // The font face (family, weight, slant) that fontconfig matches for the description; null when
    // no font can be made (not remembered: a later run may succeed once fonts are installed). The
    // cache keeps the face; it stays valid until the next call of face, setFactory or clear.
    cairo_font_face_t *face(const FontDescription &font);

    // Replaces the face factory and forgets the faces made so far (tests use this to make font
    // creation fail); null restores fontconfig.
    void setFactory(FontFaceFactory factory);

    size_t size() const { return faces_.size(); }
    void clear();
    // Changes whenever faces handed out before may have been destroyed (clear, setFactory).
    uint64_t version() const { return version_; }

private:
    struct Key {
        std::string face;
        bool bold = false;
        bool italic = false;
    };
    // Orders keys and looks them up by a description without building a key.
    struct KeyLess {
        using is_transparent = void;
        static auto view(const Key &k) {
            return std::make_tuple(std::string_view(k.face), k.bold, k.italic);
        }
        static auto view(const FontDescription &f) {
            return std::make_tuple(std::string_view(f.face), f.weight >= 700, f.italic != 0);
        }
        template <typename A, typename B>
        bool operator()(const A &a, const B &b) const {
            return view(a) < view(b);
        }
    };

    std::map<Key, cairo_font_face_t *, KeyLess> faces_;
    // The entry found last: the glyphs of a run of text share their face.
    const Key *lastKey_ = nullptr;
    cairo_font_face_t *lastFace_ = nullptr;
    FontFaceFactory factory_ = nullptr;  // null: fontconfig
    uint64_t version_ = 1;
};

}  // namespace docmint
