// A few lines that make one-page PDFs for the text tests from raw objects, and a device that
// reports what the engine hands to text callbacks. Shared by the text tests only.
#pragma once

#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/OutputDev.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>
#include <poppler/goo/GooString.h>

#include <memory>
#include <string>
#include <vector>

namespace docmint::test {

// A PDF of the given objects, numbered from 1, with a correct cross-reference table. Object 1 must
// be the catalog.
inline std::string pdfOfObjects(const std::vector<std::string> &objects)
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[21];
        snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

inline std::string streamObject(const std::string &data, const std::string &extra = "")
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// One 612 x 792 page showing `content` with the fonts F1, F2, ... given as objects 5, 6, ...
// (further objects may follow the fonts and be referenced from them by number).
inline std::string onePagePdf(const std::string &content, const std::vector<std::string> &fonts,
                              size_t fontCount = 0, const std::string &extraResources = "")
{
    if (fontCount == 0) {
        fontCount = fonts.size();
    }
    std::string fontDict;
    for (size_t i = 0; i < fontCount; ++i) {
        fontDict += "/F" + std::to_string(i + 1) + " " + std::to_string(i + 5) + " 0 R ";
    }
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + fontDict +
            ">> " + extraResources + " >> /Contents 4 0 R >>",
        streamObject(content),
    };
    objects.insert(objects.end(), fonts.begin(), fonts.end());
    return pdfOfObjects(objects);
}

// An engine document read from memory; the bytes are kept alive with it.
struct MemoryPdf {
    std::string bytes;
    std::unique_ptr<PDFDoc> doc;

    explicit MemoryPdf(std::string data) : bytes(std::move(data))
    {
        if (!globalParams) {
            globalParams = std::make_unique<GlobalParams>();
        }
        Object dict;
        auto *stream = new MemStream(bytes.data(), 0, bytes.size(), std::move(dict));
        doc = std::make_unique<PDFDoc>(stream);
    }
    bool ok() const { return doc && doc->isOk(); }
    void display(OutputDev *device, int page = 1) { doc->displayPage(device, page, 72, 72, 0, true, false, false); }
};

}  // namespace docmint::test
