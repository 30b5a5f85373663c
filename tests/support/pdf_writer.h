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

// Optional parts of a page; use designated initialisers: {.cropBox = Box{0, 0, 300, 400}, .rotate = 90}.
struct PageOptions {
    std::optional<Box> cropBox{};
    int rotate = 0;                    // written as /Rotate when not 0 (any value, even invalid ones)
    std::vector<Resource> xobjects{};    // /XObject resources
    std::vector<Resource> extGStates{};  // /ExtGState resources
    std::string extraResources{};      // raw entries added to the /Resources dictionary
    std::string extraEntries{};        // raw entries added to the page dictionary
    bool compress = false;             // Flate-compress the content stream
    std::vector<int> annotations{};     // objects listed in /Annots (more via addAnnotation)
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
    int addStandardFont(const std::string &baseFont, const std::string &encoding = "WinAnsiEncoding");

    // --- Pages -----------------------------------------------------------------------------
    // Appends a page with MediaBox [0 0 width height] and the given content stream; fonts are
    // its /Font resources. Returns the page's object number.
    int addPage(double width, double height, std::string_view content, std::vector<Resource> fonts = {},
                PageOptions options = {});
    // Same, with an explicit MediaBox (which may have a non-zero origin).
    int addPage(Box mediaBox, std::string_view content, std::vector<Resource> fonts = {},
                PageOptions options = {});
    int pageCount() const { return static_cast<int>(pages_.size()); }
    int pageObject(int pageIndex) const;          // 0-based index
    std::string pageRef(int pageIndex) const;     // "5 0 R"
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
    static std::string ref(int object);                 // "7 0 R"
    static std::string number(double value);            // shortest classic-locale form: 612, 0.5
    static std::string literal(std::string_view bytes);  // "(a\(b\)c)" with ( ) \ escaped
    static std::string hex(std::string_view bytes);      // "<48656C6C6F>"
    // A text string for titles and the like: a literal in PDFDocEncoding when the UTF-8 input
    // is ASCII, otherwise UTF-16BE with a byte order mark, as a hex string.
    static std::string textString(std::string_view utf8);
    static std::string deflate(std::string_view data);  // zlib-compressed bytes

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

    std::vector<std::optional<std::string>> objects_;  // index = object number - 1
    std::vector<Page> pages_;
    std::string catalogEntries_, trailerEntries_;
};

}  // namespace docmint::test
