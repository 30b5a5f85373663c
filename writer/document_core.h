// The writer's core, between the readings of the interchange file and a backend that only spells
// out pages (writer/document_backend.h): it surveys the pages (the document's text colours, its
// faces and line distances), arranges each page (writer/page_arrangement.h), writes pages ahead
// while the file is still being written (writer/drafts.h), encodes the pictures (ahead into a
// store, or while a page is written, the next one on a second thread), and copies what holds into
// the document.
#pragma once

#include "writer/document_backend.h"
#include "writer/drafts.h"
#include "writer/page_arrangement.h"
#include "writer/page_sink.h"
#include "writer/png_picture.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace docmint {

struct CoreOptions {
    ArrangeOptions arrange;
    // Where the files without a name that hold drafts and encoded pictures go: beside the
    // document, so that they take room on its disk only.
    std::filesystem::path folder;
    // The survey runs while the interchange file is still being written: the pictures are encoded
    // and the pages written ahead then.
    bool ahead = false;
    // A second thread encodes the next picture of a page while one is written.
    bool secondThread = true;
};

class DocumentCore final : public PageSink {
public:
    // `decode` turns the code-page bytes of the text records into UTF-16.
    DocumentCore(std::unique_ptr<DocumentBackend> backend, TextDecoder decode,
                 const CoreOptions &options);
    ~DocumentCore() override;

    bool surveysText() const override { return true; }
    void survey(const DocumentPage &page) override;
    void draft(const DocumentPage &page) override;
    void setTextBoxes(bool on) override { arranger_.setTextBoxes(on); }
    void beginDocument(std::FILE *out, const DocumentOutline &outline) override;
    void prepare(DocumentPage &page) override;
    bool page(const DocumentPage &page) override;
    std::optional<bool> writeDrafts(uint32_t pageCount,
                                    const std::function<void(uint32_t)> &written) override;
    std::string failure() const override;
    int writeError() const override { return drafts_ ? drafts_->writeError() : 0; }
    bool endDocument() override;

private:
    class Pictures;
    // Writes page `index`, arranged, to `out` through the backend.
    bool write(std::FILE *out, uint32_t index, const PlacedPage &placed);
    // Lists a colour of the page in the facts, once.
    void listColour(uint32_t colour);

    std::unique_ptr<DocumentBackend> backend_;
    PageArranger arranger_;
    CoreOptions options_;
    DocumentFacts facts_;
    std::unordered_set<uint32_t> listedColours_;   // those of facts_.colours
    std::unordered_set<std::string> listedFonts_;  // those of facts_.fonts

    std::unique_ptr<Pictures> pictures_;
    std::optional<Drafts> drafts_;   // pages written while the survey ran
    std::FILE *document_ = nullptr;  // from beginDocument()
    uint32_t drafted_ = 0;
    uint32_t prepared_ = 0;
    uint32_t written_ = 0;
    std::string failure_;
};

}  // namespace docmint
