// An engine document read from memory, for the text tests.
#pragma once

#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/OutputDev.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>
#include <poppler/goo/GooString.h>

#include <memory>
#include <string>

namespace docmint::test {

// An engine document read from memory; the bytes are kept alive with it.
struct MemoryPdf {
    std::string bytes;
    std::unique_ptr<PDFDoc> doc;

    explicit MemoryPdf(std::string data) : bytes(std::move(data)) {
        if (!globalParams) {
            globalParams = std::make_unique<GlobalParams>();
        }
        Object dict;
        auto *stream = new MemStream(bytes.data(), 0, bytes.size(), std::move(dict));
        doc = std::make_unique<PDFDoc>(stream);
    }
    bool ok() const { return doc && doc->isOk(); }
    void display(OutputDev *device, int page = 1) {
        doc->displayPage(device, page, 72, 72, 0, true, false, false);
    }
};

}  // namespace docmint::test
