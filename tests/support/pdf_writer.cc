/*
 * Assembles a PDF in memory from numbered objects and serializes it with a cross-reference table.
 * The adding methods store object bodies and return object numbers that later calls use as
 * references; object n sits at index n - 1 of objects_. Bodies that depend on later calls, such as
 * pages, name dictionaries and Type0 font widths, keep a reserved slot until bytes() completes
 * them in its own copy. More can therefore be added after bytes(), and it can be called again.
 * Text in a Type0 font has to pass through glyphs() before bytes(), because only the glyphs
 * recorded there get widths and Unicode mappings.
 */
#include "tests/support/pdf_writer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace docmint::test {

namespace {

// These numbers are fixed so that references to the catalog and the page tree can be written
// before their bodies exist. The constructor holds the two slots free.
constexpr int kCatalogObject = 1;
constexpr int kPagesObject = 2;

// An empty list yields no text, so the key is left out altogether. The leading space lets results
// be joined directly: key Font with F1 as object 3 gives " /Font << /F1 3 0 R >>".
std::string resourceDict(const char *key, const std::vector<Resource> &resources) {
    if (resources.empty()) return {};
    std::string out = std::string(" /") + key + " <<";
    for (const Resource &r : resources) out += " /" + r.name + " " + PdfWriter::ref(r.object);
    return out + " >>";
}

std::string boxArray(const Box &box) {
    return "[" + PdfWriter::number(box.x0) + " " + PdfWriter::number(box.y0) + " " +
           PdfWriter::number(box.x1) + " " + PdfWriter::number(box.y1) + "]";
}

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        // The high bits of the lead byte tell how many bytes follow: 110 means one, 1110 two,
        // 11110 three. A stray continuation byte or a lead byte from 0xF8 up gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the input is treated like a bad lead byte: one
        // replacement character, then decoding resumes at the very next byte. The length check
        // also keeps the loop below within the string.
        if (extra < 0 || (extra > 0 && i + extra >= s.size())) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        // The shifted mask keeps the lead byte's payload bits: five, four or three of them. For E2
        // 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += extra + 1;
    }
    return out;
}

// Unicode values of the WinAnsiEncoding codes 0x80..0x9F (0: unused code); the other codes from
// 0x20 up are Latin-1.
constexpr char16_t kWinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code 0x80 gives 0x20AC and 0xE9 gives itself. An unused code such as 0x81 gives 0 rather than an
// error.
char32_t winAnsiToUnicode(unsigned code) {
    if (code >= 0x80 && code < 0xA0) return kWinAnsiHigh[code - 0x80];
    return code;
}

// The mask limits the value to four digits, which with the terminator always fit the buffer.
std::string hex4(unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFF);
    return buffer;
}

std::string utf16Hex(const std::u32string &text) {
    std::string out;
    for (char32_t c : text) {
        // Characters past U+FFFF become a surrogate pair. For U+1F600 the remainder is 0xF600,
        // whose upper bits give D83D and whose lower ten bits give DE00.
        if (c >= 0x10000) {
            out += hex4(0xD800 + ((c - 0x10000) >> 10));
            out += hex4(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += hex4(c);
        }
    }
    return out;
}

// The parts of a TrueType file the font dictionaries need, read with FreeType.
struct FontFacts {
    // The whole font file: FreeType reads from it while the face is open, and it is later embedded
    // in the PDF unchanged.
    std::string bytes;
    std::string postScriptName;
    // Unicode character to glyph id.
    std::map<char32_t, unsigned> cmap;
    std::vector<double> advances;  // per glyph id, in 1/1000 of the em
    double scale = 1;              // 1000 / units per em
    // Still in font units, unlike the ascent and descent below; fontDescriptor scales it when
    // writing.
    FT_BBox bbox{};
    double ascent = 0, descent = 0;
    bool italic = false;
};

// Reads the first face of the file. An unreadable or empty file, or one that FreeType rejects,
// ends in a std::runtime_error, so callers can count on a name and on data to embed.
FontFacts readFont(const std::filesystem::path &file) {
    FontFacts facts;
    std::ifstream in(file, std::ios::binary);
    facts.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (facts.bytes.empty()) throw std::runtime_error("cannot read font file " + file.string());
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType init failed");
    FT_Face face = nullptr;
    // The face keeps pointing into facts.bytes instead of copying it, so the string must not
    // change until FT_Done_Face.
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(facts.bytes.data()),
                           static_cast<FT_Long>(facts.bytes.size()), 0, &face) != 0) {
        FT_Done_FreeType(library);
        throw std::runtime_error("not a font file: " + file.string());
    }
    if (const char *name = FT_Get_Postscript_Name(face)) facts.postScriptName = name;
    // The name is written after a slash in several dictionaries, where an empty one would leave no
    // usable font name.
    if (facts.postScriptName.empty()) facts.postScriptName = "EmbeddedFont";
    // PDF font metrics count in thousandths of the em. At 2048 units per em, an advance of 1139
    // units becomes 556.15 and is rounded to 556.
    facts.scale = 1000.0 / face->units_per_EM;
    FT_UInt glyph = 0;
    // FreeType reports the end of the character map by setting the glyph index to 0, which is why
    // the loop tests the glyph and not the character code.
    for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0;
         code = FT_Get_Next_Char(face, code, &glyph))
        facts.cmap.emplace(static_cast<char32_t>(code), glyph);
    // FT_LOAD_NO_SCALE gives advances in font units, which is what the scale factor expects; no
    // pixel size has been set on the face.
    std::vector<FT_Fixed> advances(face->num_glyphs);
    if (face->num_glyphs > 0)
        FT_Get_Advances(face, 0, face->num_glyphs, FT_LOAD_NO_SCALE, advances.data());
    for (FT_Fixed a : advances) facts.advances.push_back(std::round(a * facts.scale));
    facts.bbox = face->bbox;
    facts.ascent = face->ascender * facts.scale;
    facts.descent = face->descender * facts.scale;
    facts.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // The face belongs to the library and goes first. Everything in facts is a copy, so it
    // outlives both.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return facts;
}

// The flags add 4 for a symbolic or 32 for a nonsymbolic font and 64 for italic, so an italic
// WinAnsi font gets 96. The italic angle and StemV are fixed values and CapHeight repeats the
// ascent; none of the three is measured from the font.
std::string fontDescriptor(const FontFacts &f, int fontFile, bool symbolic) {
    auto s = [&f](FT_Pos v) { return PdfWriter::number(std::round(v * f.scale)); };
    return "<< /Type /FontDescriptor /FontName /" + f.postScriptName + " /Flags " +
           std::to_string((symbolic ? 4 : 32) | (f.italic ? 64 : 0)) + " /FontBBox [" +
           s(f.bbox.xMin) + " " + s(f.bbox.yMin) + " " + s(f.bbox.xMax) + " " + s(f.bbox.yMax) +
           "] /ItalicAngle " + (f.italic ? "-12" : "0") + " /Ascent " +
           PdfWriter::number(std::round(f.ascent)) + " /Descent " +
           PdfWriter::number(std::round(f.descent)) + " /CapHeight " +
           PdfWriter::number(std::round(f.ascent)) + " /StemV 80 /FontFile2 " +
           PdfWriter::ref(fontFile) + " >>";
}

// The manager must stay the first member: libjpeg hands back only a pointer to it, and the error
// handler casts that pointer to the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

}  // namespace

PdfWriter::PdfWriter() {
    objects_.resize(2);  // catalog and page tree, written by bytes()
}

// The size after the append is the new object's number, since numbering starts at 1. With two
// slots taken by the constructor, the first object added is number 3.
int PdfWriter::addObject(std::string body) {
    objects_.emplace_back(std::move(body));
    return static_cast<int>(objects_.size());
}

// Gives out a number before the body is known, so that objects can refer to each other in both
// directions. A slot that is never filled is written as null.
int PdfWriter::reserveObject() {
    objects_.emplace_back(std::nullopt);
    return static_cast<int>(objects_.size());
}

void PdfWriter::setObject(int object, std::string body) {
    // The catalog and page tree are refused because bytes() builds them itself and would overwrite
    // whatever was set. Any other existing object can be replaced, filled or not.
    if (object <= kPagesObject || object > static_cast<int>(objects_.size()))
        throw std::out_of_range("no such object to set");
    objects_[object - 1] = std::move(body);
}

// /Length counts the payload as stored, after compression and without the newline before
// endstream. With compress set, this method writes the /Filter entry, so dictEntries must not hold
// one too.
int PdfWriter::addStream(const std::string &dictEntries, std::string_view data, bool compress) {
    std::string payload = compress ? deflate(data) : std::string(data);
    std::string dict = "<<";
    if (!dictEntries.empty()) dict += " " + dictEntries;
    if (compress) dict += " /Filter /FlateDecode";
    dict += " /Length " + std::to_string(payload.size()) + " >>";
    return addObject(dict + "\nstream\n" + payload + "\nendstream");
}

int PdfWriter::addStandardFont(const std::string &baseFont, const std::string &encoding) {
    std::string body = "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont;
    if (!encoding.empty()) body += " /Encoding /" + encoding;
    return addObject(body + " >>");
}

int PdfWriter::addPage(double width, double height, std::string_view content,
                       std::vector<Resource> fonts, PageOptions options) {
    return addPage(Box{0, 0, width, height}, content, std::move(fonts), std::move(options));
}

int PdfWriter::addPage(Box mediaBox, std::string_view content, std::vector<Resource> fonts,
                       PageOptions options) {
    Page page;
    // The page takes its number before its content stream, so in a new writer the first page is
    // object 3 and its contents object 4. The body waits for bytes(), which lets annotations be
    // added to the page later.
    page.object = reserveObject();
    page.mediaBox = mediaBox;
    page.contents = addStream("", content, options.compress);
    page.fonts = std::move(fonts);
    page.options = std::move(options);
    pages_.push_back(std::move(page));
    return pages_.back().object;
}

// Pages are indexed from 0 in the order they were added. An index past the end throws
// std::out_of_range, so links and destinations can only name pages that already exist.
int PdfWriter::pageObject(int pageIndex) const { return pages_.at(pageIndex).object; }

std::string PdfWriter::pageRef(int pageIndex) const { return ref(pageObject(pageIndex)); }

void PdfWriter::addAnnotation(int pageIndex, int object) {
    pages_.at(pageIndex).options.annotations.push_back(object);
}

// The text is pasted into the catalog as it stands, so it must not repeat a key that catalogBody()
// writes, such as /Names or /Dests.
void PdfWriter::addCatalogEntries(const std::string &entries) { catalogEntries_ += " " + entries; }

void PdfWriter::addTrailerEntries(const std::string &entries) { trailerEntries_ += " " + entries; }

// Called from bytes(), once all annotations are known. Optional keys are left out when unset.
// extraResources lands inside the /Resources dictionary, while extraEntries lands in the page
// dictionary itself.
std::string PdfWriter::pageBody(const Page &page) const {
    const PageOptions &o = page.options;
    std::string body =
        "<< /Type /Page /Parent " + ref(kPagesObject) + " /MediaBox " + boxArray(page.mediaBox);
    if (o.cropBox) body += " /CropBox " + boxArray(*o.cropBox);
    if (o.rotate != 0) body += " /Rotate " + std::to_string(o.rotate);
    body += " /Resources << /ProcSet [/PDF /Text /ImageB /ImageC /ImageI]";
    body += resourceDict("Font", page.fonts) + resourceDict("XObject", o.xobjects) +
            resourceDict("ExtGState", o.extGStates);
    if (!o.extraResources.empty()) body += " " + o.extraResources;
    body += " >> /Contents " + ref(page.contents);
    if (!o.annotations.empty()) {
        body += " /Annots [";
        for (int a : o.annotations) body += " " + ref(a);
        body += " ]";
    }
    if (!o.extraEntries.empty()) body += " " + o.extraEntries;
    return body + " >>";
}

// Named destinations can live in two places: the name tree under /Names, keyed by strings, and the
// older /Dests dictionary, keyed by names. Each appears only if something was added to it, as
// object number 0 means it was never reserved.
std::string PdfWriter::catalogBody() const {
    std::string body = "<< /Type /Catalog /Pages " + ref(kPagesObject);
    if (namesObject_ != 0) body += " /Names << /Dests " + ref(namesObject_) + " >>";
    if (destsObject_ != 0) body += " /Dests " + ref(destsObject_);
    return body + catalogEntries_ + " >>";
}

// --- Fonts ---------------------------------------------------------------------------------

std::filesystem::path PdfWriter::findFontFile(const std::string &pattern) {
    if (!FcInit()) return {};
    std::filesystem::path path;
    FcPattern *query = FcNameParse(reinterpret_cast<const FcChar8 *>(pattern.c_str()));
    if (query == nullptr) return {};
    // The match needs both substitutions first: the configuration's rules, then defaults for
    // properties the pattern leaves open. Fontconfig picks the closest font, so a family that is
    // not installed can still yield another font's file.
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, query, &result);
    FcChar8 *file = nullptr;
    // The string belongs to the match pattern, so it is copied into the path before the pattern is
    // destroyed.
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char *>(file);
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(query);
    return path;
}

int PdfWriter::addTrueTypeFont(const std::filesystem::path &fontFile) {
    FontFacts facts = readFont(fontFile);
    // /Length1 is the size of the font before compression, as an embedded TrueType program
    // requires; addStream writes the compressed /Length beside it.
    int file = addStream("/Length1 " + std::to_string(facts.bytes.size()), facts.bytes, true);
    int descriptor = addObject(fontDescriptor(facts, file, false));
    std::string widths;
    // The array needs exactly one width for each code from /FirstChar to /LastChar, 224 in all. A
    // code goes through WinAnsi to a character, then a glyph, then its advance; a character the
    // font lacks gets width 0, which keeps later entries in place.
    for (unsigned code = 32; code <= 255; ++code) {
        auto glyph = facts.cmap.find(winAnsiToUnicode(code));
        double width = glyph != facts.cmap.end() && glyph->second < facts.advances.size()
                           ? facts.advances[glyph->second]
                           : 0;
        widths += " " + number(width);
    }
    return addObject("<< /Type /Font /Subtype /TrueType /BaseFont /" + facts.postScriptName +
                     " /FirstChar 32 /LastChar 255 /Widths [" + widths +
                     " ] /Encoding /WinAnsiEncoding /FontDescriptor " + ref(descriptor) + " >>");
}

int PdfWriter::addType0Font(const std::filesystem::path &fontFile, Type0Options options) {
    FontFacts facts = readFont(fontFile);
    int file = addStream("/Length1 " + std::to_string(facts.bytes.size()), facts.bytes, true);
    int descriptor = addObject(fontDescriptor(facts, file, true));
    CidFont font;
    font.vertical = options.vertical;
    font.cmap = std::move(facts.cmap);
    font.advances = std::move(facts.advances);
    // The body stored here further down has no closing brackets on purpose: writeCidFont appends
    // /W and closes it once the used glyphs are known. Its identity glyph map makes character
    // codes equal glyph ids, which is why glyphs() emits ids.
    font.descendant = reserveObject();
    // The number stays 0 when no map is wanted, and both the font dictionary and writeCidFont test
    // for that.
    if (options.toUnicode) font.toUnicode = reserveObject();
    std::string body = "<< /Type /Font /Subtype /Type0 /BaseFont /" + facts.postScriptName +
                       " /Encoding /" + (options.vertical ? "Identity-V" : "Identity-H") +
                       " /DescendantFonts [" + ref(font.descendant) + "]";
    if (font.toUnicode != 0) body += " /ToUnicode " + ref(font.toUnicode);
    font.font = addObject(body + " >>");
    // The descendant's own entries; /W is added when the document is written.
    objects_[font.descendant - 1] =
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + facts.postScriptName +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
        " /FontDescriptor " +
        ref(descriptor) + " /CIDToGIDMap /Identity /DW 1000";
    cidFonts_.push_back(std::move(font));
    return cidFonts_.back().font;
}

// Returns a hex string ready for a text-showing operator, two bytes per glyph with the high byte
// first: glyph 36 becomes <0024>. The font is looked up by the number addType0Font returned; any
// other number throws.
std::string PdfWriter::glyphs(int type0Font, std::string_view utf8) {
    auto font = std::find_if(cidFonts_.begin(), cidFonts_.end(),
                             [&](const CidFont &f) { return f.font == type0Font; });
    if (font == cidFonts_.end()) throw std::invalid_argument("not a Type0 font of this writer");
    std::string ids;
    for (char32_t c : decodeUtf8(utf8)) {
        auto found = font->cmap.find(c);
        // A character missing from the font becomes glyph 0. That glyph is shown but not recorded,
        // so it gets no width or Unicode entry of its own.
        unsigned glyph = found == font->cmap.end() ? 0 : found->second;
        ids += static_cast<char>(glyph >> 8);
        ids += static_cast<char>(glyph & 0xFF);
        // One glyph keeps one text. If two characters share a glyph, the one shown last is what
        // the ToUnicode map reports.
        if (glyph != 0) font->used[glyph] = std::u32string(1, c);
    }
    return hex(ids);
}

// Completes the font in the caller's copy of the bodies. Appending to objects_ instead would add
// /W and the closing brackets again on each call of bytes().
void PdfWriter::writeCidFont(const CidFont &font, std::vector<std::string> &bodies) const {
    std::string widths;
    // Each used glyph gets its own group, such as "36 [667]". Glyphs not listed fall back to the
    // default width of 1000 set in addType0Font.
    for (const auto &[glyph, text] : font.used)
        widths += " " + std::to_string(glyph) + " [" +
                  number(glyph < font.advances.size() ? font.advances[glyph] : 0) + "]";
    std::string &descendant = bodies[font.descendant - 1];
    descendant += " /W [" + widths + " ]";
    // In vertical writing, 880 is the height of the glyph's origin for downward text and -1000
    // moves the pen down by one em after each glyph.
    if (font.vertical) descendant += " /DW2 [880 -1000]";
    descendant += " >>";
    if (font.toUnicode == 0) return;
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<unsigned, std::u32string>> entries(font.used.begin(), font.used.end());
    // With 250 glyphs the blocks hold 100, 100 and 50 entries. Each block must announce its exact
    // count, so the end is worked out before the header is written.
    for (size_t start = 0; start < entries.size(); start += 100) {  // at most 100 entries a block
        size_t end = std::min(entries.size(), start + 100);
        cmap += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i)
            cmap += "<" + hex4(entries[i].first) + "> <" + utf16Hex(entries[i].second) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    bodies[font.toUnicode - 1] =
        "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream";
}

int PdfWriter::addType3Font(const std::vector<Type3Glyph> &glyphs, const std::string &fontMatrix) {
    if (glyphs.empty()) throw std::invalid_argument("a Type 3 font needs a glyph");
    std::string procs, differences;
    // The bounds start crossed so that the first glyph sets both of them. The check above ensures
    // there is one.
    unsigned first = 255, last = 0;
    for (const Type3Glyph &g : glyphs) {
        procs += " /" + g.name + " " + ref(addStream("", g.procedure));
        differences += " " + std::to_string(g.code) + " /" + g.name;
        first = std::min<unsigned>(first, g.code);
        last = std::max<unsigned>(last, g.code);
    }
    std::string widths;
    // Codes between the lowest and highest need a width even when no glyph uses them: glyphs at 65
    // and 67 give three widths, the middle one 0. If a code occurs twice, the later glyph's width
    // counts.
    for (unsigned code = first; code <= last; ++code) {
        double width = 0;
        for (const Type3Glyph &g : glyphs)
            if (g.code == code) width = g.width;
        widths += " " + number(width);
    }
    return addObject("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix " +
                     fontMatrix + " /CharProcs <<" + procs +
                     " >> /Encoding << /Type /Encoding /Differences [" + differences +
                     " ] >> /FirstChar " + std::to_string(first) + " /LastChar " +
                     std::to_string(last) + " /Widths [" + widths + " ] /Resources << >> >>");
}

// --- Images --------------------------------------------------------------------------------

int PdfWriter::addImage(const ImageSpec &image) {
    std::string dict = "/Type /XObject /Subtype /Image /Width " + std::to_string(image.width) +
                       " /Height " + std::to_string(image.height);
    // A stencil mask carries no colour space and has one bit per sample, so the colour space and
    // depth given in the spec are ignored for it.
    if (image.imageMask)
        dict += " /ImageMask true /BitsPerComponent 1";
    else
        dict += " /ColorSpace " + image.colorSpace + " /BitsPerComponent " +
                std::to_string(image.bitsPerComponent);
    if (!image.filter.empty()) dict += " /Filter " + image.filter;
    if (!image.decode.empty()) dict += " /Decode " + image.decode;
    if (!image.mask.empty()) dict += " /Mask " + image.mask;
    if (!image.extraEntries.empty()) dict += " " + image.extraEntries;
    // Data with a named filter is already encoded. Compressing it again would corrupt the stream
    // for its filter and put a second /Filter key in the dictionary.
    return addStream(dict, image.data, image.compress && image.filter.empty());
}

int PdfWriter::addRgbImage(int width, int height, std::string_view rgb) {
    return addImage({.width = width, .height = height, .data = std::string(rgb)});
}

int PdfWriter::addGrayImage(int width, int height, std::string_view gray, int bitsPerComponent) {
    return addImage({.width = width,
                     .height = height,
                     .colorSpace = "/DeviceGray",
                     .bitsPerComponent = bitsPerComponent,
                     .data = std::string(gray)});
}

int PdfWriter::addIndexedImage(int width, int height, std::string_view palette,
                               std::string_view indices, int bitsPerComponent) {
    // /Indexed takes the highest valid index, not the number of colours: a palette of 12 bytes
    // holds four RGB colours and gives 3. The palette must hold at least one full colour, or the
    // subtraction wraps around.
    std::string colorSpace =
        "[/Indexed /DeviceRGB " + std::to_string(palette.size() / 3 - 1) + " " + hex(palette) + "]";
    return addImage({.width = width,
                     .height = height,
                     .colorSpace = colorSpace,
                     .bitsPerComponent = bitsPerComponent,
                     .data = std::string(indices)});
}

// By default a 0 bit paints and a 1 bit leaves the page as it is; the [1 0] decode array swaps the
// two.
int PdfWriter::addImageMask(int width, int height, std::string_view bits, bool decodeInverted) {
    return addImage({.width = width,
                     .height = height,
                     .data = std::string(bits),
                     .imageMask = true,
                     .decode = decodeInverted ? "[1 0]" : ""});
}

int PdfWriter::addJpegImage(int width, int height, std::string_view samples, int components,
                            int quality) {
    // Only 1 and 4 are told apart here. Other counts get the RGB name, but encodeJpeg throws for
    // anything except 1, 3 or 4 before an image is added.
    const char *space = components == 1   ? "/DeviceGray"
                        : components == 4 ? "/DeviceCMYK"
                                          : "/DeviceRGB";
    return addImage({.width = width,
                     .height = height,
                     .colorSpace = space,
                     .data = encodeJpeg(width, height, components, samples, quality),
                     .filter = "/DCTDecode"});
}

int PdfWriter::addJpegImageMask(int width, int height, std::string_view gray, int quality) {
    return addImage({.width = width,
                     .height = height,
                     .data = encodeJpeg(width, height, 1, gray, quality),
                     .filter = "/DCTDecode",
                     .imageMask = true});
}

std::string PdfWriter::encodeJpeg(int width, int height, int components, std::string_view samples,
                                  int quality) {
    // The cast makes the product a size_t, so large dimensions do not overflow int. More samples
    // than needed are accepted and the excess is ignored.
    if (width <= 0 || height <= 0 || (components != 1 && components != 3 && components != 4) ||
        samples.size() < static_cast<size_t>(width) * height * components)
        throw std::invalid_argument("JPEG samples do not match the size");
    jpeg_compress_struct cinfo{};
    JpegError error{};
    cinfo.err = jpeg_std_error(&error.manager);
    // libjpeg's default handler ends the process. This one must not return either, so it jumps
    // back to the setjmp below.
    error.manager.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError *>(c->err)->jump, 1);
    };
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    std::string
        row;  // declared before setjmp so that a jump out of the encoder skips no destructor
    // Control comes here a second time, with a nonzero value, when the encoder fails. Throwing
    // from this point keeps the C++ exception from having to unwind through libjpeg's C frames.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error("JPEG encoding failed");
    }
    jpeg_create_compress(&cinfo);
    // Starting from a null buffer and size 0, libjpeg allocates the output and enlarges it as
    // needed; freeing it is left to this method.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // The input colour space has to be set before jpeg_set_defaults, which derives the file's own
    // colour space from it. The quality comes after, since the defaults would reset it.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg advances next_scanline itself with every row written. The row is copied because the
    // encoder takes a pointer to writable samples.
    while (cinfo.next_scanline < cinfo.image_height) {
        row.assign(samples.substr(static_cast<size_t>(cinfo.next_scanline) * width * components,
                                  static_cast<size_t>(width) * components));
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row.data())};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer pointer and size are final only after jpeg_finish_compress, so the copy waits
    // until then.
    std::string out(reinterpret_cast<const char *>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// An image fills the unit square, so the matrix scales it to w by h and moves its lower left
// corner to (x, y). The q and Q pair keeps that matrix from affecting the next drawing: 300 by 300
// at (10, 0) gives "q 300 0 0 300 10 0 cm".
std::string PdfWriter::drawImage(const std::string &name, double x, double y, double w, double h) {
    return "q " + number(w) + " 0 0 " + number(h) + " " + number(x) + " " + number(y) + " cm /" +
           name + " Do Q\n";
}

std::string PdfWriter::inlineImage(int width, int height, const std::string &entries,
                                   std::string_view data) {
    // The single space after ID is a separator that readers skip; the data begins right behind it.
    // The entries must give the colour space, depth and any filter, since only the size is written
    // here.
    return "BI /W " + std::to_string(width) + " /H " + std::to_string(height) + " " + entries +
           " ID " + std::string(data) + "\nEI\n";
}

// --- Links, actions and destinations -------------------------------------------------------

std::string PdfWriter::dest(int pageIndex, const std::string &view) const {
    // The destination holds a reference to the page object, not its index, so the page must have
    // been added already.
    return "[" + pageRef(pageIndex) + " " + view + "]";
}

std::string PdfWriter::uriAction(std::string_view uri) {
    return "<< /S /URI /URI " + literal(uri) + " >>";
}

std::string PdfWriter::goToAction(int pageIndex, const std::string &view) const {
    return "<< /S /GoTo /D " + dest(pageIndex, view) + " >>";
}

std::string PdfWriter::namedGoToAction(std::string_view destName) {
    return "<< /S /GoTo /D " + literal(destName) + " >>";
}

// The target page lies in another file, where this document's object references mean nothing, so
// it is given as a plain number. PDF counts these from 0.
std::string PdfWriter::remoteGoToAction(std::string_view file, int pageNumber,
                                        const std::string &view) {
    return "<< /S /GoToR /F " + literal(file) + " /D [" + std::to_string(pageNumber) + " " + view +
           "] >>";
}

std::string PdfWriter::launchAction(std::string_view file) {
    return "<< /S /Launch /F " + literal(file) + " >>";
}

std::string PdfWriter::namedAction(std::string_view name) {
    return "<< /S /Named /N /" + std::string(name) + " >>";
}

// The target is pasted in whole, so it must include its own key, such as /A before an action or
// /Dest before a destination. The annotation becomes an object of its own and is then listed on
// the page.
int PdfWriter::addLink(int pageIndex, Box rect, const std::string &target,
                       const std::string &extraEntries) {
    std::string body = "<< /Type /Annot /Subtype /Link /Rect " + boxArray(rect) + " " + target;
    if (!extraEntries.empty()) body += " " + extraEntries;
    int link = addObject(body + " >>");
    addAnnotation(pageIndex, link);
    return link;
}

void PdfWriter::addNamedDest(const std::string &name, const std::string &destination) {
    // The slot is reserved at the first name, so a document without names gets no /Names entry.
    // The tree itself is written in bytes(), once it can be sorted.
    if (namesObject_ == 0) namesObject_ = reserveObject();
    namedDests_.emplace_back(name, destination);
}

void PdfWriter::addLegacyNamedDest(const std::string &name, const std::string &destination) {
    if (destsObject_ == 0) destsObject_ = reserveObject();
    // Here the name becomes a dictionary key written after a slash without escaping, so it must
    // already be a valid PDF name. Names in the tree are strings and have no such limit.
    legacyDests_.emplace_back(name, destination);
}

// --- Outline -------------------------------------------------------------------------------

std::pair<int, int> PdfWriter::addOutlineLevel(const std::vector<OutlineItem> &items, int parent,
                                               std::vector<int> &order, int &visible) {
    std::vector<int> numbers;
    // All siblings get numbers before any body is written, because each item points to the one
    // after it as well as the one before.
    for (size_t i = 0; i < items.size(); ++i) numbers.push_back(reserveObject());
    for (size_t i = 0; i < items.size(); ++i) {
        const OutlineItem &item = items[i];
        // Numbers are collected depth first, each parent ahead of its kids, so the list follows
        // the outline as read from top to bottom.
        order.push_back(numbers[i]);
        std::string body = "<< /Title " + textString(item.title) + " /Parent " + ref(parent);
        if (i > 0) body += " /Prev " + ref(numbers[i - 1]);
        if (i + 1 < items.size()) body += " /Next " + ref(numbers[i + 1]);
        int below = 0;
        if (!item.kids.empty()) {
            // The recursion returns the kids' first and last numbers and adds to `below` the items
            // that show when this one is open. A closed item stores that count as a negative: a
            // closed item with three leaves gets -3.
            auto [first, last] = addOutlineLevel(item.kids, numbers[i], order, below);
            body += " /First " + ref(first) + " /Last " + ref(last) + " /Count " +
                    std::to_string(item.open ? below : -below);
        }
        // A closed item adds only itself to its parent's total. An open parent of one leaf and one
        // closed item thus gets /Count 2, whatever the closed one holds.
        visible += 1 + (item.open ? below : 0);
        if (!item.target.empty()) body += " " + item.target;
        if (!item.extraEntries.empty()) body += " " + item.extraEntries;
        setObject(numbers[i], body + " >>");
    }
    // 0 is no object's number here, so it can stand for an empty level.
    if (numbers.empty()) return {0, 0};
    return {numbers.front(), numbers.back()};
}

std::vector<int> PdfWriter::setOutline(const std::vector<OutlineItem> &items, bool cyclic) {
    // The root is reserved first because the top items name it as their parent. The catalog gets
    // an /Outlines entry at the end, so this should be called once per document.
    int root = reserveObject();
    std::vector<int> order;
    int visible = 0;
    auto [first, last] = addOutlineLevel(items, root, order, visible);
    std::string body = "<< /Type /Outlines";
    if (first != 0)
        body +=
            " /First " + ref(first) + " /Last " + ref(last) + " /Count " + std::to_string(visible);
    setObject(root, body + " >>");
    if (cyclic && last != 0) {
        // The last top-level item already has a finished body ending in >>, so the link back to
        // the first goes in two characters before the end. With a single item, it points to
        // itself.
        std::string &tail = *objects_[last - 1];
        tail.insert(tail.size() - 2, "/Next " + ref(first) + " ");
    }
    addCatalogEntries("/Outlines " + ref(root));
    return order;
}

std::string PdfWriter::bytes() const {
    // All completion happens in this copy, which leaves the writer as it was. Stored bodies have
    // to be copied in before writeCidFont runs, since it appends to the descendant font's text.
    std::vector<std::string> bodies(objects_.size());
    for (size_t i = 0; i < objects_.size(); ++i) bodies[i] = objects_[i].value_or("null");
    bodies[kCatalogObject - 1] = catalogBody();
    for (const CidFont &font : cidFonts_) writeCidFont(font, bodies);
    auto sortedNames = [](std::vector<std::pair<std::string, std::string>> names) {
        // Readers may search a name tree by bisection, so its keys must be in byte order: "d10"
        // comes before "d2". The stable sort keeps equal names in the order they were added.
        std::stable_sort(names.begin(), names.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        return names;
    };
    if (namesObject_ != 0) {
        std::string body = "<< /Names [";
        for (const auto &[name, destination] : sortedNames(namedDests_))
            body += " " + literal(name) + " " + destination;
        bodies[namesObject_ - 1] = body + " ] >>";
    }
    if (destsObject_ != 0) {
        // A dictionary has no key order to keep, so these go out as added.
        std::string body = "<<";
        for (const auto &[name, destination] : legacyDests_)
            body += " /" + name + " " + destination;
        bodies[destsObject_ - 1] = body + " >>";
    }
    std::string kids;
    for (const Page &page : pages_) {
        kids += " " + ref(page.object);
        bodies[page.object - 1] = pageBody(page);
    }
    bodies[kPagesObject - 1] =
        "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(pages_.size()) + " >>";

    // The four bytes above 0x7F in the comment tell transfer programs and readers that the file is
    // binary.
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the first digit of
        // the object's number. Every object is written, in order, which lets one table section
        // cover them all.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    // The table starts with entry 0, the head of the free list, so five objects make a count of 6.
    // The trailer's /Size uses the same number.
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t offset : offsets) {
        // Readers find an entry by multiplying, so each must be exactly 20 bytes: ten digits, a
        // space, five digits, a space, the letter, a space and a newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root " +
           ref(kCatalogObject) + trailerEntries_ + " >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return out;
}

bool PdfWriter::save(const std::filesystem::path &path) const {
    // An existing file is replaced. If it cannot be opened, the write does nothing and the
    // stream's failed state makes the result false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string data = bytes();
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

std::string PdfWriter::ref(int object) { return std::to_string(object) + " 0 R"; }

std::string PdfWriter::number(double value) {
    char buffer[64];
    // PDF numbers have no exponent form, hence the fixed format; it gives the shortest digits that
    // read back as the same value, so 1e9 becomes 1000000000 and 0.01 stays 0.01. The value's
    // fixed form has to fit in 64 characters.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text == "-0") text = "0";
    return text;
}

// Parentheses and backslashes are escaped even where they balance. A carriage return is written as
// \r because a reader turns a raw one inside a string into a line feed.
std::string PdfWriter::literal(std::string_view bytes) {
    std::string out = "(";
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out += c;
    }
    return out + ")";
}

std::string PdfWriter::hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "<";
    // Reading the bytes as unsigned keeps those above 0x7F from becoming negative indexes into the
    // digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

std::string PdfWriter::textString(std::string_view utf8) {
    std::u32string points = decodeUtf8(utf8);
    bool ascii = true;
    for (char32_t c : points) ascii = ascii && c < 0x80;
    // Pure ASCII reads the same in PDF's default text encoding, so it stays a plain, legible
    // string. A single other character moves the whole text to UTF-16.
    if (ascii) return literal(utf8);
    // The byte order mark tells a reader that the string is big-endian UTF-16: "é" alone comes out
    // as <FEFF00E9>.
    std::string be = "\xFE\xFF";
    auto unit = [&be](char32_t u) {
        be += static_cast<char>(u >> 8);
        be += static_cast<char>(u & 0xFF);
    };
    for (char32_t c : points) {
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return hex(be);
}

std::string PdfWriter::winAnsi(std::string_view utf8) {
    std::string out;
    for (char32_t c : decodeUtf8(utf8)) {
        // A character that WinAnsi cannot express stays a question mark, so the result has one
        // byte per character. The euro sign, U+20AC, is found at index 0 and becomes 0x80. The
        // bytes are raw and still need literal() or hex() to enter a content stream.
        char code = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            code = static_cast<char>(c);
        } else {
            for (unsigned i = 0; i < 32; ++i)
                if (kWinAnsiHigh[i] != 0 && kWinAnsiHigh[i] == c)
                    code = static_cast<char>(0x80 + i);
        }
        out += code;
    }
    return out;
}

std::string PdfWriter::deflate(std::string_view data) {
    // compressBound gives the worst case, so the buffer suffices even for data that does not
    // shrink. compress2 takes `size` as the capacity and leaves the real length in it, to which
    // the string is then cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(data.data()), static_cast<uLong>(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(size);
    return out;
}

}  // namespace docmint::test
