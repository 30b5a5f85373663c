// What a text run takes from its PDF font before an OS font is made for it: the face candidate,
// bold and italic, the character set and whether the run is vertical CJK text; the rules for the
// vertical face of CJK punctuation; shear as italic; and the marked-content stack that can declare
// a run vertical.
#pragma once

#include "capture/os_fonts.h"
#include "model/bytes.h"
#include "model/page_styles.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Dict;
class GfxFont;
class GfxState;
class XRef;

namespace docmint {

// Font descriptor flag bits, kept as the raw masked values.
inline constexpr int32_t kItalicFlag = 0x40;
inline constexpr int32_t kForceBoldFlag = 0x40000;
// The character set code of a font that names none ("default").
inline constexpr uint8_t kDefaultCharset = 1;

struct RunFont {
    std::string face = "Courier";  // candidate for mapFaceName
    int32_t bold = 0;              // non-zero for bold; not normalised
    int32_t italic = 0;            // likewise
    bool vertical = false;         // vertical writing mode or a vertical "PointText" sequence
    bool hasFont = false;          // the state had a font (the charset below applies only then)
    uint8_t charset = kDefaultCharset;
    // The family and style the document names for the font (capture/font_family.h), bold and
    // italic also from the font's flags and weight; a pair of the user's font name table whose
    // PDF name is the font's name or its candidate gives the family instead.
    PageFont document;
};

// The font-name rules on their own: strips the style words (italic first, then bold, each cut off
// with everything after it) and the subset tag, and replaces the two Chinese system names.
// bold and italic are set to 1 when a style word is found and left alone otherwise.
std::string applyFontNameRules(std::string name, int32_t &bold, int32_t &italic);

// The run font with its mapped face, from the per-font cache, for the text primitive: no names are
// copied or looked up per glyph. The face is mapFaceName of the run's candidate for the table as
// it stands, before the vertical "@" rules. The pointers stay valid until the next call of the
// same RunFonts.
struct RunFontView {
    const RunFont *run = nullptr;       // as cached; its vertical flag ignores marked content
    const std::string *face = nullptr;  // mapFaceName(run->face)
    bool vertical = false;              // resolveRunFont's vertical flag
};

// The "WinCharSet" of a composite font's descendant font, or kDefaultCharset.
uint8_t fontCharset(const GfxFont &font, XRef *xref);

// Whether the font matrix shears the glyphs: its transformed axes are not perpendicular.
bool isSheared(double m11, double m12, double m21, double m22);

// CJK punctuation, the prolonged sound mark and the full- and half-width forms, which vertical
// text draws with the OS's vertical ("@") face.
bool needsVerticalFace(char16_t first);

// Moves a vertical run's position to where the vertical face draws from. angle in whole degrees.
void verticalGlyphOffset(int32_t advance, int32_t height, int32_t angle, int32_t &x, int32_t &y);

// The run's geometry from the font transformation matrix.
struct RunGeometry {
    double angle = 0;        // degrees, counter-clockwise as seen on the page
    int32_t fontHeight = 1;  // em height in pixels
};
RunGeometry runGeometry(double m11, double m12, double m21, double m22);

// What a font matrix gives every glyph drawn with it, worked out again only when the matrix
// changes.
struct FontMatrixFacts {
    // The matrix as bit patterns: -0 and 0 differ to atan2, so equal values are not enough.
    std::array<uint64_t, 4> bits{};
    bool valid = false;
    RunGeometry geometry;
    bool sheared = false;  // isSheared, taken into account at angle 0 only

    void update(double m11, double m12, double m21, double m22);
};

// A text run made ready for the OS font: the font description and the run's position after the
// vertical-face offset.
struct PlacedRun {
    FontDescription font;
    int32_t x = 0;
    int32_t y = 0;
    int32_t fontHeight = 0;
};

// The geometry, style and face of one run: the angle and height from the font matrix, shear as
// italic at angle 0, the rounded angle, the natural or half-advance width, the mapped face with the
// "@" rules of vertical text, and escapement and orientation. `first` is the run's first code unit.
PlacedRun placeTextRun(const RunFont &run, double m11, double m12, double m21, double m22,
                       int32_t x, int32_t y, int32_t advance, char16_t first, uint8_t charset);

// The memory of the run-font rules for one capture surface, and so for one open document: the
// per-font part of every engine font met, the marked-content stack and the font matrix seen last.
// The rendering device feeds it (each font as it becomes current, each begin and end of a
// marked-content sequence); the text primitive reads it. Each remembered font holds its engine
// font, so that no other font can take its address while the entry exists; the engine fonts thus
// live as long as the entries (at most kMaxRunFonts of them, all dropped by forgetRunFonts and by
// the destructor), and go with the surface when the document is closed.
class RunFonts {
public:
    // Engine fonts remembered at most; a page rarely uses more than a dozen.
    static constexpr size_t kMaxRunFonts = 64;

    RunFonts();
    ~RunFonts();
    RunFonts(const RunFonts &) = delete;
    RunFonts &operator=(const RunFonts &) = delete;

    // Tells the cache where the font's dictionaries live, so that a composite font's "WinCharSet"
    // can be read. Called by the rendering device when a font becomes current; a font first met
    // without its cross-reference table gets the default character set.
    void noteRunFontSource(const std::shared_ptr<GfxFont> &font, XRef *xref);

    // The run font of the graphics state's current font. The per-font part is worked out once per
    // font and remembered; only the marked-content check runs per call.
    RunFont resolveRunFont(const GfxState *state);
    // resolveRunFont and mapFaceName in one (see RunFontView).
    RunFontView resolveMappedRunFont(const GfxState *state);

    // placeTextRun for a run whose face is mapped already, into `placed` (whose face string keeps
    // its storage from run to run). Consecutive glyphs nearly always share their font matrix, so
    // the facts of the last one are remembered.
    void placeMappedRun(PlacedRun &placed, const RunFontView &view, double m11, double m12,
                        double m21, double m22, int32_t x, int32_t y, int32_t advance,
                        char16_t first, uint8_t charset);

    // Changes whenever a pointer of a RunFontView may change what it points to (a font remembered
    // or forgotten, a character set read), so that a caller may keep a view with the number.
    uint64_t version() const { return version_; }

    // Forgets the remembered fonts and with them the engine fonts they keep alive.
    void forgetRunFonts();
    // The engine fonts held, oldest first.
    size_t runFontCount() const { return entries_.size(); }
    const std::shared_ptr<GfxFont> &runFontAt(size_t index) const { return entries_[index].font; }

    // The marked-content stack. A begin pushes an entry (properties may be null); an end pops the
    // innermost entry and does nothing on an empty stack. The engine reports the end of every
    // sequence but not the begin of one whose properties are a resource name, so such an end
    // closes the enclosing sequence early; the stack never underflows.
    void beginMarkedContentSequence(const char *tag, const Dict *properties);
    void endMarkedContentSequence();
    // Empties the stack. For the start of a page: the engine ends a page's content without
    // reporting the sequences it leaves open, and such a sequence must not stay open for the
    // pages that follow.
    void clearMarkedContent();
    // Open sequences, innermost last.
    size_t markedContentDepth() const { return verticalPointText_.size(); }
    // Whether an open sequence is "PointText" with an inline dictionary whose "Vertical" is true.
    bool markedContentIsVertical() const { return verticalCount_ != 0; }

private:
    // The per-font part of a run font, worked out once per engine font.
    struct CachedFont {
        std::shared_ptr<GfxFont> font;
        RunFont run;
        bool charsetRead = false;  // the cross-reference table was available for "WinCharSet"
        std::string mappedFace;    // mapFaceName(run.face) as of mapping generation mappedAt
        std::string pdfName;       // the font's own name
        std::string family;        // the family its name tells, before the user's table
        uint64_t mappedAt = 0;     // 0: not mapped yet

        const std::string &mapped();
    };

    CachedFont *find(const GfxFont *font);
    CachedFont &add(const std::shared_ptr<GfxFont> &font, XRef *xref);

    std::vector<CachedFont> entries_;
    size_t last_ = 0;      // index of the entry found last: consecutive glyphs share their font
    CachedFont fontless_;  // the run font of a state without a font
    FontMatrixFacts lastMatrix_;  // the facts of the font matrix seen last

    std::vector<bool> verticalPointText_;  // one entry per open marked-content sequence
    size_t verticalCount_ = 0;
    uint64_t version_ = 1;
};

// A horizontal run placed by placeTextRun, moved to (x, y) with another advance: what the same run
// gets there (the width follows the advance).
void movePlacedRun(PlacedRun &placed, int32_t x, int32_t y, int32_t advance);

}  // namespace docmint
