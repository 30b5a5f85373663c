// An engine document read from memory, for the tests that run the engine on fixture bytes:
//
//   test::MemoryPdf doc(helveticaPdf("BT /F1 12 Tf 72 700 Td (a) Tj ET"));
//   ASSERT_TRUE(doc.ok());
//   doc.display(&device);  // page 1 at 72 dpi, media box, not cropped
//
// Header only; its users link Poppler.
#pragma once

#include <poppler/GlobalParams.h>
#include <poppler/OutputDev.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>

#include <memory>
#include <string>

namespace docmint::test {

// An engine document over bytes that it keeps alive with it. Creates the engine's global
// parameters when nothing has yet.
struct MemoryPdf {
    std::string bytes;
    std::unique_ptr<PDFDoc> doc;

    explicit MemoryPdf(std::string data) : bytes(std::move(data)) {
        if (!globalParams) {
            globalParams = std::make_unique<GlobalParams>();
        }
        auto *stream = new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object());
        doc = std::make_unique<PDFDoc>(stream);  // owns the stream
    }
    bool ok() const { return doc && doc->isOk(); }
    // Shows a page on the device at 72 dpi: the media box, unrotated, not cropped.
    void display(OutputDev *device, int page = 1) {
        doc->displayPage(device, page, 72, 72, 0, true, false, false);
    }
};

}  // namespace docmint::test
