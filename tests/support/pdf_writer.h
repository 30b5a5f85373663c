// A small PDF writer for test fixtures: every test states its input PDF in a few lines.
//
//   PdfWriter w;
//   int font = w.addStandardFont("Helvetica");
//   w.addPage(612, 792, "BT /F1 12 Tf 72 700 Td (Hello) Tj ET", {{"F1", font}});
//   std::string pdf = w.bytes();          // or w.save(dir / "in.pdf")
//
// Objects are numbered from 1 in the order they are added (1 is the catalog, 2 the page tree);
// bytes() writes them with a classic cross-reference table whose offsets are exact, so readers
// never need to repair the file. Numbers are written in the classic locale. Anything the helpers
// below do not cover can be built by hand with addObject / addStream and wired in through
// PageOptions::extraEntries, PageOptions::extraResources or addCatalogEntries.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docmint::test {

// A named resource of a page: {"F1", fontObject}, {"Im1", imageObject}, {"GS1", extGStateObject}.
struct Resource {
    std::string name;
    int object = 0;
};

// A rectangle in PDF user space: lower-left (x0, y0), upper-right (x1, y1).
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Optional parts of a page; use designated initialisers: {.cropBox = Box{0, 0, 300, 400}, .rotate =
// 90}.
struct PageOptions {
    std::optional<Box> cropBox{};
    int rotate = 0;  // written as /Rotate when not 0 (any value, even invalid ones)
    std::vector<Resource> xobjects{};    // /XObject resources
    std::vector<Resource> extGStates{};  // /ExtGState resources
    std::string extraResources{};        // raw entries added to the /Resources dictionary
    std::string extraEntries{};          // raw entries added to the page dictionary
    bool compress = false;               // Flate-compress the content stream
    std::vector<int> annotations{};      // objects listed in /Annots (more via addAnnotation)
};

// An image XObject. Without a filter, data holds the samples row by row, each row padded to a whole
// byte; with a filter ("/DCTDecode", ...) data holds the encoded bytes and is written unchanged.
struct ImageSpec {
    int width = 0, height = 0;
    std::string colorSpace =
        "/DeviceRGB";  // raw: "/DeviceGray", "[/Indexed /DeviceRGB 1 <FF0000 00FF00>]"
    int bitsPerComponent = 8;
    std::string data{};
    std::string filter{};    // raw /Filter value; empty: none (or Flate when compress is set)
    bool imageMask = false;  // /ImageMask true: 1-bit stencil, no /ColorSpace
    std::string decode{};    // raw /Decode array, "[1 0]"
    std::string mask{};      // raw /Mask value: a colour-key array "[0 0 250 255 0 5]" or "12 0 R"
    std::string extraEntries{};  // raw entries, "/SMask 9 0 R /Interpolate true"
    bool compress = false;       // Flate-compress data (only without filter)
};

// Options of a composite (Type0, CIDFontType2, Identity-H/V) font.
struct Type0Options {
    bool vertical = false;  // Identity-V instead of Identity-H
    bool toUnicode = true;  // write a /ToUnicode CMap for the glyphs used through glyphs()
};

// One glyph of a Type 3 font: its code, glyph name, width in glyph space and glyph procedure,
// for example {'a', "square", 1000, "1000 0 0 0 750 750 d1 0 0 750 750 re f"}.
struct Type3Glyph {
    unsigned char code = 0;
    std::string name;
    double width = 0;
    std::string procedure;
};

// One outline entry. target is raw entries: "/Dest [5 0 R /XYZ 100 200 0]" (see dest()),
// "/Dest (name)", "/A << ... >>" (see the action helpers) or empty.
struct OutlineItem {
    std::string title;  // UTF-8; written through textString()
    std::string target{};
    std::vector<OutlineItem> kids{};
    bool open = true;            // sign of /Count
    std::string extraEntries{};  // raw entries, "/C [1 0 0] /F 2"
};

class PdfWriter {
public:
    PdfWriter();

    // --- Generic objects -------------------------------------------------------------------
    // Adds an object whose body is written as given ("<< /Type /Foo >>", "[1 2 3]", "42");
    // returns its object number.
    int addObject(std::string body);
    // Reserves a number now and sets the body later (for objects that refer to each other).
    // A reserved object never set is written as "null".
    int reserveObject();
    void setObject(int object, std::string body);
    // Adds a stream object. dictEntries are raw entries without << >> and without /Length,
    // which is added; compress adds /Filter /FlateDecode and compresses data.
    int addStream(const std::string &dictEntries, std::string_view data, bool compress = false);

    // --- Fonts -----------------------------------------------------------------------------
    // One of the standard 14 fonts by base name ("Helvetica", "Times-Bold", "Symbol", ...),
    // with /Encoding /WinAnsiEncoding by default; an empty encoding omits the entry.
    int addStandardFont(const std::string &baseFont,
                        const std::string &encoding = "WinAnsiEncoding");

    // The font file fontconfig picks for a pattern ("DejaVu Sans", "Liberation Serif:bold");
    // empty when fontconfig has nothing.
    static std::filesystem::path findFontFile(const std::string &pattern);
    // An embedded TrueType font (/FontFile2) with /WinAnsiEncoding, FirstChar 32, LastChar 255 and
    // /Widths from the font's advances; content shows it with ordinary (WinAnsi) strings.
    int addTrueTypeFont(const std::filesystem::path &fontFile);
    // A Type0 font over a CIDFontType2 with the whole TrueType file embedded, CIDToGIDMap Identity
    // and Identity-H (or Identity-V) encoding. Show text with glyphs().
    int addType0Font(const std::filesystem::path &fontFile, Type0Options options = {});
    // A hex string of 2-byte glyph ids of a Type0 font for the UTF-8 text ("<0024004B>"), for use
    // with Tj; characters the font lacks become glyph 0. The glyphs used get widths (/W) and, when
    // asked for, /ToUnicode entries.
    std::string glyphs(int type0Font, std::string_view utf8);
    // A Type 3 font; fontMatrix is the raw array, /FontBBox [0 0 1000 1000].
    int addType3Font(const std::vector<Type3Glyph> &glyphs,
                     const std::string &fontMatrix = "[0.001 0 0 0.001 0 0]");

    // --- Images ----------------------------------------------------------------------------
    int addImage(const ImageSpec &image);
    int addRgbImage(int width, int height, std::string_view rgb);  // 3 bytes a pixel
    int addGrayImage(int width, int height, std::string_view gray, int bitsPerComponent = 8);
    // An /Indexed image over /DeviceRGB; palette holds 3 bytes an entry.
    int addIndexedImage(int width, int height, std::string_view palette, std::string_view indices,
                        int bitsPerComponent = 8);
    // A 1-bit stencil mask; bits are rows padded to whole bytes. By default a 0 bit paints (the
    // standard /Decode [0 1]); decodeInverted writes /Decode [1 0] so that a 1 bit paints.
    int addImageMask(int width, int height, std::string_view bits, bool decodeInverted = false);
    // A DCT-coded image of 1 (gray), 3 (RGB) or 4 (CMYK) components from samples encoded now.
    int addJpegImage(int width, int height, std::string_view samples, int components = 3,
                     int quality = 90);
    // A stencil mask stored as a DCT stream (a grayscale JPEG under /ImageMask true).
    int addJpegImageMask(int width, int height, std::string_view gray, int quality = 90);
    static std::string encodeJpeg(int width, int height, int components, std::string_view samples,
                                  int quality = 90);
    // Content that draws an image resource scaled to w x h at (x, y): "q w 0 0 h x y cm /Im1 Do Q".
    static std::string drawImage(const std::string &name, double x, double y, double w, double h);
    // An inline image for content: "BI /W w /H h <entries> ID <data> EI"; entries use the short
    // keys, "/CS /RGB /BPC 8" or "/IM true /D [1 0]". Put it inside "q ... cm ... Q" yourself.
    static std::string inlineImage(int width, int height, const std::string &entries,
                                   std::string_view data);

    // --- Links, actions and destinations ----------------------------------------------------
    // An explicit destination to a page of this document: "[5 0 R /XYZ 100 200 0]".
    std::string dest(int pageIndex, const std::string &view = "/XYZ 100 200 0") const;
    static std::string uriAction(std::string_view uri);  // << /S /URI /URI (...) >>
    std::string goToAction(int pageIndex, const std::string &view = "/XYZ 100 200 0") const;
    static std::string namedGoToAction(std::string_view destName);  // << /S /GoTo /D (name) >>
    // << /S /GoToR /F (file) /D [page /Fit] >> with a 0-based page number of the other file.
    static std::string remoteGoToAction(std::string_view file, int pageNumber,
                                        const std::string &view = "/Fit");
    static std::string launchAction(std::string_view file);  // << /S /Launch /F (file) >>
    static std::string namedAction(std::string_view name);   // << /S /Named /N /NextPage >>
    // A link annotation on a page. target is raw entries ("/A " + uriAction(...) or
    // "/Dest " + dest(...)); extraEntries adds for example "/Border [0 0 2]" (none by default).
    // Returns the annotation's object number.
    int addLink(int pageIndex, Box rect, const std::string &target,
                const std::string &extraEntries = "");
    int addLinkAction(int pageIndex, Box rect, const std::string &action,
                      const std::string &extraEntries = "") {
        return addLink(pageIndex, rect, "/A " + action, extraEntries);
    }
    int addLinkDest(int pageIndex, Box rect, const std::string &destination,
                    const std::string &extraEntries = "") {
        return addLink(pageIndex, rect, "/Dest " + destination, extraEntries);
    }
    // A named destination in the catalog's /Names /Dests name tree (sorted when written).
    void addNamedDest(const std::string &name, const std::string &destination);
    // A named destination in the older catalog /Dests dictionary (name object keys). Note: when a
    // document has this dictionary, Poppler's lookup by name searches only there, not the name
    // tree.
    void addLegacyNamedDest(const std::string &name, const std::string &destination);

    // --- Outline ---------------------------------------------------------------------------
    // Writes the outline tree and the catalog's /Outlines entry; returns the items' object numbers
    // in document order (pre-order), so that a test can replace one with setObject. cyclic links
    // the last top-level item's /Next back to the first (a broken file, for robustness tests).
    std::vector<int> setOutline(const std::vector<OutlineItem> &items, bool cyclic = false);

    // --- Pages -----------------------------------------------------------------------------
    // Appends a page with MediaBox [0 0 width height] and the given content stream; fonts are
    // its /Font resources. Returns the page's object number.
    int addPage(double width, double height, std::string_view content,
                std::vector<Resource> fonts = {}, PageOptions options = {});
    // Same, with an explicit MediaBox (which may have a non-zero origin).
    int addPage(Box mediaBox, std::string_view content, std::vector<Resource> fonts = {},
                PageOptions options = {});
    int pageCount() const { return static_cast<int>(pages_.size()); }
    int pageObject(int pageIndex) const;       // 0-based index
    std::string pageRef(int pageIndex) const;  // "5 0 R"
    // Adds an annotation object to a page's /Annots array.
    void addAnnotation(int pageIndex, int object);

    // --- Catalog and trailer ---------------------------------------------------------------
    // Raw entries added to the catalog: "/OpenAction [3 0 R /Fit] /PageMode /UseOutlines".
    void addCatalogEntries(const std::string &entries);
    // Raw entries added to the trailer ("/Info 9 0 R", "/ID [<00> <00>]").
    void addTrailerEntries(const std::string &entries);

    // --- Output ----------------------------------------------------------------------------
    std::string bytes() const;
    bool save(const std::filesystem::path &path) const;

    // --- Helpers for writing bodies and content ---------------------------------------------
    static std::string ref(int object);                  // "7 0 R"
    static std::string number(double value);             // shortest classic-locale form: 612, 0.5
    static std::string literal(std::string_view bytes);  // "(a\(b\)c)" with ( ) \ escaped
    static std::string hex(std::string_view bytes);      // "<48656C6C6F>"
    // A text string for titles and the like: a literal in PDFDocEncoding when the UTF-8 input
    // is ASCII, otherwise UTF-16BE with a byte order mark, as a hex string.
    static std::string textString(std::string_view utf8);
    static std::string deflate(std::string_view data);  // zlib-compressed bytes
    // UTF-8 text as WinAnsiEncoding bytes (for simple fonts; wrap with literal()); characters
    // outside the encoding become '?'.
    static std::string winAnsi(std::string_view utf8);

private:
    struct Page {
        int object = 0;
        Box mediaBox;
        int contents = 0;
        std::vector<Resource> fonts;
        PageOptions options;
    };
    std::string pageBody(const Page &page) const;
    std::string catalogBody() const;
    // A Type0 font whose /W and /ToUnicode are written from the glyphs used by bytes().
    struct CidFont {
        int font = 0, descendant = 0, toUnicode = 0;
        bool vertical = false;
        std::map<char32_t, unsigned> cmap;        // Unicode -> glyph id, from the font file
        std::vector<double> advances;             // glyph id -> width in 1/1000 text space
        std::map<unsigned, std::u32string> used;  // glyph id -> the text it shows
    };
    void writeCidFont(const CidFont &font, std::vector<std::string> &bodies) const;
    // Writes one level of outline items under parent; returns {first, last} and adds the number
    // of items shown when open to visible.
    std::pair<int, int> addOutlineLevel(const std::vector<OutlineItem> &items, int parent,
                                        std::vector<int> &order, int &visible);

    std::vector<std::optional<std::string>> objects_;  // index = object number - 1
    std::vector<Page> pages_;
    std::string catalogEntries_, trailerEntries_;
    std::vector<CidFont> cidFonts_;
    std::vector<std::pair<std::string, std::string>> namedDests_, legacyDests_;
    int namesObject_ = 0, destsObject_ = 0;
};

}  // namespace docmint::test
