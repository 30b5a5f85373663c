#include "tests/support/pdf_writer.h"

#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace docmint::test {

namespace {

constexpr int kCatalogObject = 1;
constexpr int kPagesObject = 2;

std::string resourceDict(const char *key, const std::vector<Resource> &resources) {
    if (resources.empty()) return {};
    std::string out = std::string(" /") + key + " <<";
    for (const Resource &r : resources) out += " /" + r.name + " " + PdfWriter::ref(r.object);
    return out + " >>";
}

std::string boxArray(const Box &box) {
    return "[" + PdfWriter::number(box.x0) + " " + PdfWriter::number(box.y0) + " " + PdfWriter::number(box.x1) + " " +
           PdfWriter::number(box.y1) + "]";
}

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + extra >= s.size())) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += extra + 1;
    }
    return out;
}

}  // namespace

PdfWriter::PdfWriter() {
    objects_.resize(2);  // catalog and page tree, written by bytes()
}

int PdfWriter::addObject(std::string body) {
    objects_.emplace_back(std::move(body));
    return static_cast<int>(objects_.size());
}

int PdfWriter::reserveObject() {
    objects_.emplace_back(std::nullopt);
    return static_cast<int>(objects_.size());
}

void PdfWriter::setObject(int object, std::string body) {
    if (object <= kPagesObject || object > static_cast<int>(objects_.size()))
        throw std::out_of_range("no such object to set");
    objects_[object - 1] = std::move(body);
}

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

int PdfWriter::addPage(double width, double height, std::string_view content, std::vector<Resource> fonts,
                       PageOptions options) {
    return addPage(Box{0, 0, width, height}, content, std::move(fonts), std::move(options));
}

int PdfWriter::addPage(Box mediaBox, std::string_view content, std::vector<Resource> fonts, PageOptions options) {
    Page page;
    page.object = reserveObject();
    page.mediaBox = mediaBox;
    page.contents = addStream("", content, options.compress);
    page.fonts = std::move(fonts);
    page.options = std::move(options);
    pages_.push_back(std::move(page));
    return pages_.back().object;
}

int PdfWriter::pageObject(int pageIndex) const { return pages_.at(pageIndex).object; }

std::string PdfWriter::pageRef(int pageIndex) const { return ref(pageObject(pageIndex)); }

void PdfWriter::addAnnotation(int pageIndex, int object) { pages_.at(pageIndex).options.annotations.push_back(object); }

void PdfWriter::addCatalogEntries(const std::string &entries) { catalogEntries_ += " " + entries; }

void PdfWriter::addTrailerEntries(const std::string &entries) { trailerEntries_ += " " + entries; }

std::string PdfWriter::pageBody(const Page &page) const {
    const PageOptions &o = page.options;
    std::string body = "<< /Type /Page /Parent " + ref(kPagesObject) + " /MediaBox " + boxArray(page.mediaBox);
    if (o.cropBox) body += " /CropBox " + boxArray(*o.cropBox);
    if (o.rotate != 0) body += " /Rotate " + std::to_string(o.rotate);
    body += " /Resources << /ProcSet [/PDF /Text /ImageB /ImageC /ImageI]";
    body += resourceDict("Font", page.fonts) + resourceDict("XObject", o.xobjects) + resourceDict("ExtGState", o.extGStates);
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

std::string PdfWriter::catalogBody() const {
    return "<< /Type /Catalog /Pages " + ref(kPagesObject) + catalogEntries_ + " >>";
}

std::string PdfWriter::bytes() const {
    std::vector<std::string> bodies(objects_.size());
    for (size_t i = 0; i < objects_.size(); ++i) bodies[i] = objects_[i].value_or("null");
    bodies[kCatalogObject - 1] = catalogBody();
    std::string kids;
    for (const Page &page : pages_) {
        kids += " " + ref(page.object);
        bodies[page.object - 1] = pageBody(page);
    }
    bodies[kPagesObject - 1] = "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(pages_.size()) + " >>";

    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t offset : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root " + ref(kCatalogObject) + trailerEntries_ +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

bool PdfWriter::save(const std::filesystem::path &path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string data = bytes();
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

std::string PdfWriter::ref(int object) { return std::to_string(object) + " 0 R"; }

std::string PdfWriter::number(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text == "-0") text = "0";
    return text;
}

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
    if (ascii) return literal(utf8);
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

std::string PdfWriter::deflate(std::string_view data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(size);
    return out;
}

}  // namespace docmint::test
