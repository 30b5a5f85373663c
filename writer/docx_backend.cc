#include "writer/docx_backend.h"

#include "interchange/text_runs.h"

#include "writer/font_widths.h"
#include "writer/page_units.h"
#include "writer/zip_package.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace docmint {

namespace {

// Win32 pen styles as captured: 0 solid, 1 dash, 2 dot, 3 dash dot, 4 dash dot dot, 5 nothing.
constexpr int32_t kPenStyleNull = 5;
constexpr std::string_view kDashes[] = {"", "dash", "sysDot", "dashDot", "sysDashDotDot"};
// The one-point paragraphs (kAnchorTwips) are in a font of one half-point.
constexpr int64_t kTinyHalfPoints = 1;

constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension=\"png\" ContentType=\"image/png\"/>"
    "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/settings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
    "<Override PartName=\"/word/fontTable.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml\"/>"
    "</Types>";

constexpr std::string_view kRelationshipsStart =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr std::string_view kRelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

constexpr std::string_view kDocumentStart =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
    "<w:body>";
constexpr std::string_view kDocumentEnd = "</w:body></w:document>";

// Paragraphs have no spacing of their own, single line height and no widow control unless they
// say otherwise (a line height's rule comes before its value everywhere: AbiWord reads the value
// by the rule it has read by then); the text is black, in the sans-serif face at 12 points: what
// every paragraph and run leaves unsaid.
constexpr std::string_view kStyles =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr>"
    "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\" w:eastAsia=\"Arial\"/>"
    "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:lang w:val=\"en-US\"/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:lineRule=\"auto\" "
    "w:line=\"240\"/></w:pPr></w:pPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:qFormat/><w:pPr><w:widowControl w:val=\"0\"/></w:pPr></w:style>"
    "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
    "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/>"
    "</w:style>";

// The heading styles, named as word processors know them: each gives a paragraph its outline
// level and nothing of its look (each paragraph says that itself).
std::string headingStyles() {
    std::string styles;
    for (int level = 1; level <= kMaxHeadingLevel; ++level) {
        const std::string n = std::to_string(level);
        styles += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + n +
                  "\"><w:name w:val=\"heading " + n +
                  "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
                  "<w:pPr><w:outlineLvl w:val=\"" +
                  std::to_string(level - 1) + "\"/></w:pPr></w:style>";
    }
    return styles + "</w:styles>";
}

constexpr std::string_view kSettings =
    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:defaultTabStop w:val=\"720\"/><w:characterSpacingControl w:val=\"doNotCompress\"/>"
    "<w:compat><w:compatSetting w:name=\"compatibilityMode\" "
    "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat>"
    "</w:settings>";

// An XML text being made: numbers in the classic form, text escaped and in UTF-8.
class Xml {
public:
    std::string &text() { return text_; }
    // Marks the end of the properties of the paragraph being written (where a section that ends
    // with it takes its own), and tells it.
    void markProperties() { marked_ = text_.size(); }
    size_t marked() const { return marked_; }
    Xml &put(std::string_view s) {
        text_ += s;
        return *this;
    }
    Xml &num(int64_t v) {
        char buffer[24];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
        text_.append(buffer, static_cast<size_t>(end - buffer));
        return *this;
    }
    // ` name="value"`.
    Xml &attr(std::string_view name, int64_t v) {
        put(" ").put(name).put("=\"").num(v).put("\"");
        return *this;
    }
    Xml &attr(std::string_view name, std::string_view v) {
        put(" ").put(name).put("=\"");
        escaped(v);
        put("\"");
        return *this;
    }
    // An RGB colour as six hex digits, from 0x00BBGGRR.
    Xml &colour(uint32_t bgr) {
        static const char digits[] = "0123456789ABCDEF";
        const uint32_t channels[] = {bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF};
        for (uint32_t c : channels) {
            text_ += digits[c >> 4];
            text_ += digits[c & 15];
        }
        return *this;
    }
    void escaped(std::string_view s) {
        for (char c : s) {
            switch (c) {
                case '&':
                    text_ += "&amp;";
                    break;
                case '<':
                    text_ += "&lt;";
                    break;
                case '>':
                    text_ += "&gt;";
                    break;
                case '"':
                    text_ += "&quot;";
                    break;
                default:
                    text_ += c;
            }
        }
    }
    // UTF-16 units as escaped UTF-8; characters XML cannot hold are left out, a surrogate without
    // its partner becomes U+FFFD.
    void escaped(std::u16string_view units) {
        for (size_t k = 0; k < units.size(); ++k) {
            char32_t c = units[k];
            if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
                units[k + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[k + 1] - 0xDC00);
                ++k;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) continue;
            if (c == '&') {
                text_ += "&amp;";
            } else if (c == '<') {
                text_ += "&lt;";
            } else if (c == '>') {
                text_ += "&gt;";
            } else if (c < 0x80) {
                text_ += static_cast<char>(c);
            } else if (c < 0x800) {
                text_ += static_cast<char>(0xC0 | (c >> 6));
                text_ += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                text_ += static_cast<char>(0xE0 | (c >> 12));
                text_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                text_ += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                text_ += static_cast<char>(0xF0 | (c >> 18));
                text_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                text_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                text_ += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }

private:
    std::string text_;
    size_t marked_ = 0;
};

uint32_t crcOf(std::string_view text) {
    return static_cast<uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(text.data()), text.size()));
}

// The properties of one section: a page's paper, how the section starts, its columns.
struct Section {
    const PlacedPage *page = nullptr;
    const FlowBand *band = nullptr;  // the columns of a band; null for one column
    bool newPage = true;
};

class DocxBackend final : public DocumentBackend {
public:
    void begin(std::FILE *out, const DocumentFacts & /*facts*/) override {
        zip_.emplace(out);
        zip_->add("[Content_Types].xml", std::string(kXmlDeclaration) + std::string(kContentTypes));
        zip_->add("_rels/.rels",
                  std::string(kXmlDeclaration) + std::string(kRelationshipsStart) +
                      "<Relationship Id=\"rId1\" Type=\"" + std::string(kRelationshipTypes) +
                      "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
        zip_->begin("word/document.xml", ZipPackage::kDeflated);
        const std::string start = std::string(kXmlDeclaration) + std::string(kDocumentStart);
        std::string packed;
        deflater_.piece(start, packed);
        std::fwrite(packed.data(), 1, packed.size(), out);
        crc_ = crcOf(start);
        size_ = start.size();
    }

    bool page(std::FILE *out, uint32_t index, const PlacedPage &placed,
              const DocumentFacts & /*facts*/, PagePictures &pictures) override {
        if (pages_.size() <= index) pages_.resize(index + 1);
        PageRecord &record = pages_[index];
        record.firstShape =
            index == 0 ? 1 : pages_[index - 1].firstShape + pages_[index - 1].shapes;
        record.firstPicture =
            index == 0 ? 1 : pages_[index - 1].firstPicture + pages_[index - 1].pictures;
        Xml page;
        pageIndex_ = index;
        const bool whole = write(page, placed, pictures, record);

        // The page's last section ends with its last paragraph, whose properties take the
        // section's. What follows them is kept apart, as the tail: on the document's last page
        // the paragraph keeps no section, and the section's properties end the body instead.
        Xml properties;
        sectionProperties(properties, Section{&placed, lastBand_, lastNewPage_});
        const std::string_view body = std::string_view(page.text()).substr(0, page.marked());
        const std::string_view rest = std::string_view(page.text()).substr(page.marked());
        const std::string tail = properties.text() + std::string(rest);
        record.lastTail = std::string(rest) + properties.text();

        std::string packed;
        deflater_.piece(body, packed);
        std::string packedTail;
        deflater_.piece(tail, packedTail);
        std::fwrite(packed.data(), 1, packed.size(), out);
        std::fwrite(packedTail.data(), 1, packedTail.size(), out);
        record.crc = crcOf(body);
        record.size = body.size();
        record.tailCrc = crcOf(tail);
        record.tailSize = tail.size();
        record.packedTail = packedTail.size();
        return whole;
    }

    bool end(std::FILE *out, const DocumentFacts &facts, PagePictures &pictures) override {
        if (facts.pageCount == 0 || pages_.size() < facts.pageCount) {
            failure_ = "the document's pages are not all written";
            return false;
        }
        // The last page's tail, the last bytes written, is replaced by the one that ends the body.
        const PageRecord &last = pages_[facts.pageCount - 1];
        const off_t at = std::fflush(out) == 0 ? ftello(out) : -1;
        const off_t cut = at - static_cast<off_t>(last.packedTail);
        if (at < 0 || cut < 0 || ::ftruncate(fileno(out), cut) != 0 ||
            fseeko(out, cut, SEEK_SET) != 0) {
            failure_ = "cannot end the document's text";
            return false;
        }
        uint32_t crc = crc_;
        uint64_t size = size_;
        for (uint32_t k = 0; k < facts.pageCount; ++k) {
            const PageRecord &page = pages_[k];
            crc = static_cast<uint32_t>(
                crc32_combine(crc, page.crc, static_cast<z_off_t>(page.size)));
            size += page.size;
            if (k + 1 < facts.pageCount) {
                crc = static_cast<uint32_t>(
                    crc32_combine(crc, page.tailCrc, static_cast<z_off_t>(page.tailSize)));
                size += page.tailSize;
            }
        }
        const std::string ending = last.lastTail + std::string(kDocumentEnd);
        std::string packed;
        deflater_.piece(ending, packed, true);
        std::fwrite(packed.data(), 1, packed.size(), out);
        crc = static_cast<uint32_t>(
            crc32_combine(crc, crcOf(ending), static_cast<z_off_t>(ending.size())));
        size += ending.size();
        bool whole = zip_->end(crc, size);
        if (!deflater_.ok()) {
            failure_ = "cannot compress the document's text";
            return false;
        }

        std::string relationships = std::string(kXmlDeclaration) + std::string(kRelationshipsStart);
        relationships += "<Relationship Id=\"rIdStyles\" Type=\"" +
                         std::string(kRelationshipTypes) + "styles\" Target=\"styles.xml\"/>";
        relationships += "<Relationship Id=\"rIdSettings\" Type=\"" +
                         std::string(kRelationshipTypes) + "settings\" Target=\"settings.xml\"/>";
        relationships += "<Relationship Id=\"rIdFonts\" Type=\"" + std::string(kRelationshipTypes) +
                         "fontTable\" Target=\"fontTable.xml\"/>";
        for (const auto &[number, media] : media_) {
            relationships += "<Relationship Id=\"" + pictureId(number) + "\" Type=\"" +
                             std::string(kRelationshipTypes) + "image\" Target=\"media/" +
                             mediaName(number, media.format) + "\"/>";
        }
        relationships += "</Relationships>";
        whole = zip_->add("word/_rels/document.xml.rels", relationships) && whole;
        whole = zip_->add("word/styles.xml",
                          std::string(kXmlDeclaration) + std::string(kStyles) + headingStyles()) &&
                whole;
        whole =
            zip_->add("word/settings.xml", std::string(kXmlDeclaration) + std::string(kSettings)) &&
            whole;
        whole = zip_->add("word/fontTable.xml", fontTable(facts)) && whole;
        // The pictures are stored as they are: PNG and JPEG are compressed already.
        for (const auto &[number, media] : media_) {
            zip_->begin("word/media/" + mediaName(number, media.format), ZipPackage::kStored);
            uint32_t pictureCrc = static_cast<uint32_t>(crc32_z(0, nullptr, 0));
            uint64_t pictureSize = 0;
            const bool copied = pictures.writeKept(media.key, [&](const uint8_t *data, size_t n) {
                std::fwrite(data, 1, n, out);
                pictureCrc = static_cast<uint32_t>(crc32_z(pictureCrc, data, n));
                pictureSize += n;
            });
            if (!copied) {
                failure_ = "cannot read back the pictures encoded for the document";
                whole = false;
            }
            whole = zip_->end(pictureCrc, pictureSize) && whole;
        }
        whole = zip_->finish() && whole;
        if (!whole && failure_.empty()) failure_ = "cannot write the document's package";
        zip_.reset();
        return whole;
    }

    std::string failure() const override { return failure_; }

private:
    struct PageRecord {
        uint32_t crc = 0, tailCrc = 0;
        uint64_t size = 0, tailSize = 0;
        uint64_t packedTail = 0;
        std::string lastTail;  // the tail when the page is the document's last
        uint32_t firstShape = 1, shapes = 0;
        uint32_t firstPicture = 1, pictures = 0;
    };
    struct Media {
        uint64_t key = 0;
        PictureEncoding::Format format = PictureEncoding::Png;
    };

    static std::string pictureId(uint32_t number) { return "rIdPicture" + std::to_string(number); }
    static std::string mediaName(uint32_t number, PictureEncoding::Format format) {
        return "image" + std::to_string(number) +
               (format == PictureEncoding::Jpeg ? ".jpeg" : ".png");
    }

    // The properties of the one-point paragraphs.
    static void tinyParagraphProperties(Xml &x) {
        x.put("<w:spacing w:lineRule=\"exact\"").attr("w:line", kAnchorTwips).put("/><w:rPr>");
        x.put("<w:sz").attr("w:val", kTinyHalfPoints).put("/></w:rPr>");
    }

    static void sectionProperties(Xml &x, const Section &s) {
        x.put("<w:sectPr><w:type").attr("w:val", s.newPage ? "nextPage" : "continuous");
        x.put("/><w:pgSz").attr("w:w", s.page->width).attr("w:h", s.page->height);
        if (s.page->landscape) x.put(" w:orient=\"landscape\"");
        // No margins: the columns span the page, and every shape is placed against the page.
        x.put(
            "/><w:pgMar w:top=\"0\" w:right=\"0\" w:bottom=\"0\" w:left=\"0\" w:header=\"0\" "
            "w:footer=\"0\" w:gutter=\"0\"/>");
        if (s.band != nullptr && s.band->columns.size() > 1) {
            const std::vector<FlowColumn> &columns = s.band->columns;
            x.put("<w:cols").attr("w:num", static_cast<int64_t>(columns.size()));
            x.put(" w:space=\"0\" w:equalWidth=\"0\">");
            for (size_t j = 0; j < columns.size(); ++j) {
                x.put("<w:col").attr("w:w",
                                     std::max<int64_t>(columns[j].right - columns[j].left, 1));
                if (j + 1 < columns.size())
                    x.attr("w:space", std::max<int64_t>(columns[j + 1].left - columns[j].right, 0));
                x.put("/>");
            }
            x.put("</w:cols>");
        }
        x.put("</w:sectPr>");
    }

    // The font table: the three faces, then the families the PDF named, each with the kind of
    // face it is where the name tells (word processors substitute by it).
    static std::string fontTable(const DocumentFacts &facts) {
        Xml x;
        x.put(kXmlDeclaration);
        x.put("<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">");
        const auto font = [&](std::string_view name, std::string_view family, bool fixed) {
            x.put("<w:font").attr("w:name", name).put("><w:family w:val=\"").put(family);
            x.put("\"/><w:pitch w:val=\"").put(fixed ? "fixed" : "variable").put("\"/></w:font>");
        };
        font(faceName(Face::Sans), "swiss", false);
        font(faceName(Face::Serif), "roman", false);
        font(faceName(Face::Fixed), "modern", true);
        for (const std::string &name : facts.fonts) {
            if (name == faceName(Face::Sans) || name == faceName(Face::Serif) ||
                name == faceName(Face::Fixed))
                continue;
            font(name, "auto", false);
        }
        x.put("</w:fonts>");
        return std::move(x.text());
    }

    // What differs from the defaults of the styles part.
    static void runProperties(Xml &x, const TextStyle &style, int64_t spacing) {
        x.put("<w:rPr>");
        if (!style.family.empty() || style.face != Face::Sans) {
            const std::string_view face =
                style.family.empty() ? std::string_view(faceName(style.face)) : style.family;
            x.put("<w:rFonts").attr("w:ascii", face).attr("w:hAnsi", face).attr("w:cs", face);
            x.put("/>");
        }
        if (style.bold) x.put("<w:b/>");
        if (style.italic) x.put("<w:i/>");
        if (style.strike) x.put("<w:strike/>");
        if (style.colour != 0) x.put("<w:color w:val=\"").colour(style.colour).put("\"/>");
        if (spacing != 0) x.put("<w:spacing").attr("w:val", spacing).put("/>");
        if (style.scriptOffset != 0)
            x.put("<w:position").attr("w:val", style.scriptOffset).put("/>");
        x.put("<w:sz").attr("w:val", style.halfPoints).put("/>");
        if (style.underline) x.put("<w:u w:val=\"single\"/>");
        if (style.script != Script::None)
            x.put(style.script == Script::Super ? "<w:vertAlign w:val=\"superscript\"/>"
                                                : "<w:vertAlign w:val=\"subscript\"/>");
        x.put("</w:rPr>");
    }

    // Text as runs: line feeds as line breaks, tabs as tabs; with `spaceSpacing`, every space in
    // a run of its own set that much wider than the characters' spacing.
    static void runs(Xml &x, std::u16string_view text, const TextStyle &style) {
        size_t start = 0;
        while (start < text.size()) {
            const bool spaces = style.spaceSpacing != 0 && text[start] == u' ';
            size_t end = start;
            while (end < text.size() && (style.spaceSpacing == 0 || (text[end] == u' ') == spaces))
                ++end;
            x.put("<w:r>");
            runProperties(x, style, spaces ? style.spacing + style.spaceSpacing : style.spacing);
            std::u16string_view piece = text.substr(start, end - start);
            bool open = false;
            for (size_t k = 0; k < piece.size();) {
                const char16_t c = piece[k];
                if (c == u'\n' || c == u'\t') {
                    if (open) x.put("</w:t>");
                    open = false;
                    x.put(c == u'\n' ? "<w:br/>" : "<w:tab/>");
                    ++k;
                    continue;
                }
                size_t stop = k;
                while (stop < piece.size() && piece[stop] != u'\n' && piece[stop] != u'\t') ++stop;
                if (!open) x.put("<w:t xml:space=\"preserve\">");
                open = true;
                x.escaped(piece.substr(k, stop - k));
                k = stop;
            }
            if (open) x.put("</w:t>");
            x.put("</w:r>");
            start = end;
        }
    }

    // The spans of the text from `from` up to `to` as runs, those that link inside a hyperlink:
    // a field to a URI, or a hyperlink to the bookmark at the top of a page of the document.
    static void linkedRuns(Xml &x, std::u16string_view text, const std::vector<StyledSpan> &spans,
                           const TextStyle &whole, size_t from, size_t to) {
        const TextStyle *linked = nullptr;  // the link open
        const auto end = [&] {
            if (linked->linkUri.empty())
                x.put("</w:hyperlink>");
            else
                x.put("<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
        };
        forEachSpan(text, spans, whole, from, to,
                    [&](std::u16string_view piece, const TextStyle &style) {
                        if (linked != nullptr && !linked->sameLink(style)) {
                            end();
                            linked = nullptr;
                        }
                        if (linked == nullptr && style.links()) {
                            if (style.linkUri.empty()) {
                                x.put("<w:hyperlink")
                                    .attr("w:anchor", pageBookmark(style.linkPage))
                                    .put(">");
                            } else {
                                x.put("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>");
                                x.put("<w:instrText xml:space=\"preserve\"> HYPERLINK \"");
                                x.escaped(std::string_view(style.linkUri));
                                x.put("\" </w:instrText></w:r>");
                                x.put("<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>");
                            }
                            linked = &style;
                        }
                        runs(x, piece, style);
                    });
        if (linked != nullptr) end();
    }

    // The start of a drawing anchored against the page.
    static void anchorStart(Xml &x, int64_t left, int64_t top, int64_t width, int64_t height,
                            bool behind, uint32_t shape, uint32_t z) {
        x.put(
             "<w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
             "simplePos=\"0\"")
            .attr("relativeHeight", z)
            .attr("behindDoc", behind ? 1 : 0);
        x.put(
            " locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>");
        x.put("<wp:positionH relativeFrom=\"page\"><wp:posOffset>").num(left * kEmuPerTwip);
        x.put("</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>");
        x.num(top * kEmuPerTwip).put("</wp:posOffset></wp:positionV><wp:extent");
        x.attr("cx", width * kEmuPerTwip).attr("cy", height * kEmuPerTwip);
        x.put("/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapNone/><wp:docPr");
        x.attr("id", shape).put(behind ? " name=\"Picture " : " name=\"Line ").num(shape);
        x.put("\"/><wp:cNvGraphicFramePr/>");
    }

    // False when the picture could not be made.
    bool picture(Xml &x, const PictureShape &shape, PagePictures &pictures, PageRecord &record) {
        std::optional<PictureEncoding> encoding = pictures.encoding(shape);
        if (!encoding) return true;  // not a picture this writer can show: it is left out
        const std::optional<uint64_t> key = pictures.keep(shape);
        if (!key) return false;
        const uint32_t number = record.firstPicture + record.pictures++;
        media_[number] = {*key, encoding->format};
        const uint32_t id = record.firstShape + record.shapes++;
        x.put("<w:r>");
        anchorStart(x, shape.left, shape.top, shape.width, shape.height, true, id, id);
        x.put(
            "<a:graphic><a:graphicData "
            "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
            "<pic:nvPicPr><pic:cNvPr");
        x.attr("id", id).put(" name=\"").put(mediaName(number, encoding->format));
        x.put("\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"")
            .put(pictureId(number));
        x.put(
            "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
            "<a:off x=\"0\" y=\"0\"/><a:ext");
        x.attr("cx", shape.width * kEmuPerTwip).attr("cy", shape.height * kEmuPerTwip);
        x.put(
            "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
            "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>");
        return true;
    }

    static void line(Xml &x, const LineShape &l, uint32_t id) {
        const int64_t left = std::min(l.x0, l.x1), top = std::min(l.y0, l.y1);
        const int64_t width = std::max(l.x0, l.x1) - left, height = std::max(l.y0, l.y1) - top;
        x.put("<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">");
        anchorStart(x, left, top, width, height, false, id, id);
        x.put(
            "<a:graphic><a:graphicData "
            "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>"
            "<wps:cNvCnPr/><wps:spPr><a:xfrm");
        // A line runs from the top left to the bottom right of its box; a segment rising to the
        // right runs the other diagonal.
        const int64_t dx = l.x1 - l.x0, dy = l.y1 - l.y0;
        if ((dx < 0 && dy > 0) || (dx > 0 && dy < 0)) x.put(" flipH=\"1\"");
        x.put("><a:off x=\"0\" y=\"0\"/><a:ext")
            .attr("cx", width * kEmuPerTwip)
            .attr("cy", height * kEmuPerTwip);
        x.put("/></a:xfrm><a:prstGeom prst=\"line\"><a:avLst/></a:prstGeom><a:ln");
        x.attr("w", l.width * kEmuPerTwip).put("><a:solidFill><a:srgbClr val=\"").colour(l.colour);
        x.put("\"/></a:solidFill>");
        if (l.dash > 0 && l.dash < static_cast<int32_t>(std::size(kDashes)))
            x.put("<a:prstDash val=\"").put(kDashes[l.dash]).put("\"/>");
        x.put(
            "</a:ln></wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
            "</w:drawing></mc:Choice></mc:AlternateContent></w:r>");
    }

    // A text box as a frame: a paragraph a line, all with the same frame properties.
    static void textBox(Xml &x, const TextBoxShape &t) {
        std::u16string_view text = t.text;
        for (size_t start = 0; start <= text.size();) {
            const size_t end = std::min(text.find(u'\n', start), text.size());
            x.put("<w:p><w:pPr><w:framePr").attr("w:w", std::max<int64_t>(t.width, 1));
            x.attr("w:h", std::max<int64_t>(t.height, 1))
                .put(" w:hRule=\"atLeast\" w:wrap=\"through\"");
            x.put(" w:vAnchor=\"page\" w:hAnchor=\"page\"").attr("w:x", t.left).attr("w:y", t.top);
            x.put("/><w:spacing w:lineRule=\"exact\"").attr("w:line", t.lineHeight).put("/>");
            x.put("</w:pPr>");
            linkedRuns(x, text, t.spans, t.style, start, end);
            x.put("</w:p>");
            start = end + 1;
        }
    }

    static void cellBorder(Xml &x, std::string_view side, const CellBorderShape &b) {
        x.put("<w:").put(side);
        if (b.width <= 0) {
            x.put(" w:val=\"nil\"/>");
            return;
        }
        // Eighths of a point, within what the format allows.
        x.put(" w:val=\"single\"").attr("w:sz", std::clamp<int64_t>(b.width * 8 / 20, 2, 96));
        x.put(" w:space=\"0\" w:color=\"").colour(b.colour).put("\"/>");
    }

    // A table, row by row; `origin` is the left edge of the column it stands in (twips from the
    // page's left edge). A cell merged over several columns spans their grid columns; one merged
    // over several rows starts in its first row and continues in the others.
    static void table(Xml &x, const TableShape &t, int64_t origin) {
        const std::vector<int64_t> &edges = t.columnEdges;
        x.put("<w:tbl><w:tblPr>");
        if (t.positioned) {
            x.put(
                "<w:tblpPr w:leftFromText=\"0\" w:rightFromText=\"0\" w:topFromText=\"0\" "
                "w:bottomFromText=\"0\" w:vertAnchor=\"page\" w:horzAnchor=\"page\"");
            x.attr("w:tblpX", edges.front()).attr("w:tblpY", t.rowEdges.front()).put("/>");
            x.put("<w:tblOverlap w:val=\"overlap\"/>");
        }
        x.put("<w:tblW w:type=\"dxa\"").attr("w:w", t.width()).put("/>");
        if (!t.positioned)
            x.put("<w:tblInd w:type=\"dxa\"").attr("w:w", edges.front() - origin).put("/>");
        x.put("<w:tblLayout w:type=\"fixed\"/><w:tblCellMar>");
        x.put("<w:top w:w=\"0\" w:type=\"dxa\"/>");
        x.put("<w:left w:type=\"dxa\"").attr("w:w", kCellPaddingTwips).put("/>");
        x.put("<w:bottom w:w=\"0\" w:type=\"dxa\"/>");
        x.put("<w:right w:type=\"dxa\"").attr("w:w", kCellPaddingTwips).put("/>");
        x.put("</w:tblCellMar></w:tblPr><w:tblGrid>");
        for (size_t c = 0; c < t.columns(); ++c)
            x.put("<w:gridCol")
                .attr("w:w", std::max<int64_t>(edges[c + 1] - edges[c], 1))
                .put("/>");
        x.put("</w:tblGrid>");
        for (size_t r = 0; r < t.rows(); ++r) {
            x.put("<w:tr><w:trPr><w:trHeight w:hRule=\"atLeast\"");
            x.attr("w:val", std::max<int64_t>(t.rowEdges[r + 1] - t.rowEdges[r], 1)).put("/>");
            x.put("</w:trPr>");
            for (size_t c = 0; c < t.columns();) {
                const int32_t k = t.cellAt(r, c);
                if (k < 0) break;
                const CellShape &cell = t.cells[static_cast<size_t>(k)];
                const size_t end = static_cast<size_t>(cell.column + cell.columnSpan);
                x.put("<w:tc><w:tcPr><w:tcW w:type=\"dxa\"").attr("w:w", edges[end] - edges[c]);
                x.put("/>");
                if (cell.columnSpan > 1)
                    x.put("<w:gridSpan").attr("w:val", cell.columnSpan).put("/>");
                if (cell.rowSpan > 1)
                    x.put(static_cast<size_t>(cell.row) == r ? "<w:vMerge w:val=\"restart\"/>"
                                                             : "<w:vMerge/>");
                x.put("<w:tcBorders>");
                cellBorder(x, "top", cell.top);
                cellBorder(x, "left", cell.left);
                cellBorder(x, "bottom", cell.bottom);
                cellBorder(x, "right", cell.right);
                x.put("</w:tcBorders>");
                if (cell.shading)
                    x.put("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"")
                        .colour(*cell.shading)
                        .put("\"/>");
                x.put("</w:tcPr>");
                // Every cell holds a paragraph; a continued cell an empty one.
                if (static_cast<size_t>(cell.row) != r || cell.paragraphs.empty()) {
                    x.put("<w:p/>");
                } else {
                    for (const CellParagraph &p : cell.paragraphs) {
                        x.put("<w:p><w:pPr><w:spacing w:lineRule=\"exact\"");
                        x.attr("w:line", p.lineHeight).put("/>");
                        if (p.align != TableAlign::Left)
                            x.put(p.align == TableAlign::Right ? "<w:jc w:val=\"right\"/>"
                                                               : "<w:jc w:val=\"center\"/>");
                        x.put("</w:pPr>");
                        linkedRuns(x, p.text, p.spans, p.style, 0, p.text.size());
                        x.put("</w:p>");
                    }
                }
                x.put("</w:tc>");
                c = end;
            }
            x.put("</w:tr>");
        }
        x.put("</w:tbl>");
    }

    // Writes a band below `cursor` (twips from the page's top); returns its bottom.
    static int64_t flowBand(Xml &x, const PlacedPage &placed, const FlowBand &band,
                            int64_t cursor) {
        const int64_t start = cursor;
        int64_t bottom = cursor;
        const bool columns = band.columns.size() > 1;
        for (size_t j = 0; j < band.columns.size(); ++j) {
            const FlowColumn &column = band.columns[j];
            // Each column opens with a one-point paragraph, the later ones with a column break:
            // the space before the first line then counts from the band's top in every column.
            int64_t at = start;
            if (columns) {
                x.put("<w:p><w:pPr>");
                tinyParagraphProperties(x);
                x.markProperties();
                x.put("</w:pPr>");
                if (j > 0) x.put("<w:r><w:br w:type=\"column\"/></w:r>");
                x.put("</w:p>");
                at += kAnchorTwips;
            }
            for (const FlowParagraph &p : column.paragraphs) {
                const int64_t before = std::max<int64_t>(p.top - at, 0);
                if (p.table >= 0) {
                    // A row takes no space before it: a one-point paragraph above the table
                    // moves it down to its place, and one below it ends it (and may end the
                    // section).
                    const int64_t spacer = std::max<int64_t>(before - kAnchorTwips, 0);
                    x.put("<w:p><w:pPr><w:spacing").attr("w:before", spacer);
                    x.put(" w:lineRule=\"exact\"").attr("w:line", kAnchorTwips).put("/><w:rPr>");
                    x.put("<w:sz").attr("w:val", kTinyHalfPoints).put("/></w:rPr></w:pPr></w:p>");
                    const TableShape &shape = placed.tables[static_cast<size_t>(p.table)];
                    table(x, shape, column.left);
                    x.put("<w:p><w:pPr>");
                    tinyParagraphProperties(x);
                    x.markProperties();
                    x.put("</w:pPr></w:p>");
                    at += spacer + 2 * kAnchorTwips + shape.height();
                    continue;
                }
                x.put("<w:p><w:pPr>");
                if (p.heading > 0) x.put("<w:pStyle w:val=\"Heading").num(p.heading).put("\"/>");
                x.put("<w:spacing").attr("w:before", before);
                x.put(" w:lineRule=\"exact\"").attr("w:line", p.lineHeight).put("/>");
                x.put("<w:ind").attr("w:left", std::max<int64_t>(p.left - column.left, 0));
                x.put("/>");
                x.markProperties();
                x.put("</w:pPr>");
                linkedRuns(x, p.text, p.spans, p.style, 0, p.text.size());
                x.put("</w:p>");
                at += before + p.lineHeight * p.lines;
            }
            bottom = std::max(bottom, at);
        }
        return bottom;
    }

    // The page; its last section's properties are left for the caller to put where
    // Xml::marked() tells. False when a picture could not be made.
    bool write(Xml &x, const PlacedPage &placed, PagePictures &pictures, PageRecord &record) {
        record.shapes = record.pictures = 0;
        // The page's text boxes come first, so that they belong to the page's first section
        // whatever follows; a reader anchors them in the paragraph after them.
        for (const TextBoxShape &t : placed.textBoxes) textBox(x, t);
        // An empty frame of one twip ends them: a reader that anchors a page's frames in the
        // paragraph after them (LibreOffice) puts the last frame it reads first, and that is
        // then this one, so the text boxes keep their order.
        if (!placed.textBoxes.empty()) {
            x.put(
                "<w:p><w:pPr><w:framePr w:w=\"1\" w:h=\"1\" w:hRule=\"exact\" "
                "w:wrap=\"through\" w:vAnchor=\"page\" w:hAnchor=\"page\" w:x=\"0\" "
                "w:y=\"0\"/>");
            tinyParagraphProperties(x);
            x.put("</w:pPr></w:p>");
        }
        // Tables of a page of text boxes stand at their places, before the drawings' paragraph,
        // which ends them.
        for (const TableShape &t : placed.tables)
            if (t.positioned) table(x, t, 0);
        // Then the paragraph that holds the page's drawings. The section's break starts the new
        // page: a break before the paragraph as well would give an empty page in AbiWord.
        x.put("<w:p><w:pPr>");
        tinyParagraphProperties(x);
        x.markProperties();
        x.put("</w:pPr>");
        // The bookmark that links into the document lead to.
        const int64_t page = static_cast<int64_t>(pageIndex_) + 1;
        x.put("<w:bookmarkStart").attr("w:id", page).attr("w:name", pageBookmark(page));
        x.put("/><w:bookmarkEnd").attr("w:id", page).put("/>");
        bool readable = true;
        for (const PictureShape &p : placed.pictures) {
            readable = picture(x, p, pictures, record);
            if (!readable) break;
        }
        if (readable) {
            for (const LineShape &l : placed.lines) {
                if (l.dash == kPenStyleNull) continue;  // a pen that draws nothing
                line(x, l, record.firstShape + record.shapes++);
            }
        }
        x.put("</w:p>");
        int64_t cursor = kAnchorTwips;
        Section current{&placed, nullptr, true};
        bool inFirstSection = true;
        for (const FlowBand &band : placed.bands) {
            if (!(inFirstSection && band.columns.size() == 1)) {
                // The section so far ends with its last paragraph; the band's own follows below
                // it on the same page.
                Xml properties;
                sectionProperties(properties, current);
                x.text().insert(x.marked(), properties.text());
                current = Section{&placed, &band, false};
            }
            inFirstSection = false;
            cursor = flowBand(x, placed, band, cursor);
        }
        lastBand_ = current.band;
        lastNewPage_ = current.newPage;
        return readable;
    }

    std::optional<ZipPackage> zip_;
    DeflatePieces deflater_;
    uint32_t crc_ = 0;  // of the document's start
    uint64_t size_ = 0;
    std::vector<PageRecord> pages_;
    std::map<uint32_t, Media> media_;     // by picture number
    const FlowBand *lastBand_ = nullptr;  // the columns of the last section of the page written
    bool lastNewPage_ = true;
    std::string failure_;
    uint32_t pageIndex_ = 0;  // of the page being written
};

}  // namespace

std::unique_ptr<DocumentBackend> createDocxBackend() { return std::make_unique<DocxBackend>(); }

}  // namespace docmint
