#include "writer/document_core.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace docmint {

namespace {

// Distinct text colours the facts list; text in further colours takes the default colour of a
// format that numbers its colours.
constexpr size_t kMaxColours = 4096;
// Distinct font families the facts list; text in further families takes the face its widths tell.
constexpr size_t kMaxFonts = 1024;
// Bytes of a JPEG copied from the interchange file at a time.
constexpr size_t kJpegPiece = size_t{1} << 16;

// What the store finds a picture's bytes by: where its data lies in the interchange file.
uint64_t keyOf(const Picture &picture) {
    return picture.jpeg ? picture.jpeg->offset : picture.bitmap.offset();
}

// The JPEG bytes of the picture to `sink`, as the PDF stores them; false when they cannot be read.
bool copyJpeg(const Picture &picture, const ByteSink &sink) {
    std::vector<uint8_t> piece(std::min<uint64_t>(kJpegPiece, picture.jpeg->length));
    for (uint64_t at = 0; at < picture.jpeg->length;) {
        const auto part =
            static_cast<size_t>(std::min<uint64_t>(piece.size(), picture.jpeg->length - at));
        if (!picture.readJpeg(at, piece.data(), part)) return false;
        sink(piece.data(), part);
        at += part;
    }
    return true;
}

}  // namespace

// The pictures of the page being written: from the store where they were encoded before, else
// encoded now, the next one on a second thread while one is written.
class DocumentCore::Pictures final : public PagePictures {
public:
    Pictures(std::filesystem::path folder, bool ahead, bool secondThread)
        : folder_(std::move(folder)), encoder_(secondThread) {
        if (ahead) store_.emplace(folder_);
    }

    // In the survey of a file followed: the picture is encoded now, alongside the conversion.
    void encodeAhead(const Picture &picture) {
        if (!store_ || picture.record.width <= 0 || picture.record.height <= 0) return;
        if (picture.jpeg) {
            store_->keep(keyOf(picture),
                         [&](const ByteSink &sink) { return copyJpeg(picture, sink); });
        } else if (std::optional<BitmapLayout> layout = showableBitmap(picture.bitmap))
            store_->add(picture.bitmap, *layout);
    }
    // Once every page is copied from its draft, the pictures encoded ahead are not asked for again
    // unless a backend keeps them for its end: they give their room back.
    void dropAhead() {
        if (!kept_) store_.reset();
    }

    void beginPage(const PlacedPage &placed) {
        placed_ = &placed;
        std::vector<PagePictureEncoder::Job> jobs;
        jobOf_.assign(placed.pictures.size(), kNoJob);
        for (size_t k = 0; k < placed.pictures.size(); ++k) {
            const Picture &picture = *placed.pictures[k].picture;
            if (picture.jpeg || (store_ && store_->has(keyOf(picture)))) continue;
            const PictureBitmap &bitmap = picture.bitmap;
            if (std::optional<BitmapLayout> layout = showableBitmap(bitmap)) {
                jobOf_[k] = jobs.size();
                jobs.push_back({&bitmap, *layout});
            }
        }
        encoder_.begin(std::move(jobs));
    }
    void endPage() {
        encoder_.end();
        placed_ = nullptr;
    }

    std::optional<PictureEncoding> encoding(const PictureShape &shape) override {
        const Picture &picture = *shape.picture;
        if (picture.jpeg) {
            return PictureEncoding{PictureEncoding::Jpeg, picture.jpegSize.width,
                                   picture.jpegSize.height};
        }
        std::optional<BitmapLayout> layout = showableBitmap(picture.bitmap);
        if (!layout) return std::nullopt;
        return PictureEncoding{PictureEncoding::Png, layout->width, layout->height};
    }

    bool write(const PictureShape &shape, const ByteSink &sink) override {
        const Picture &picture = *shape.picture;
        if (store_ && store_->has(keyOf(picture)))
            return store_->write(keyOf(picture), sink).value_or(false);
        if (picture.jpeg) return copyJpeg(picture, sink);
        const size_t job = jobOf(shape);
        return job != kNoJob && encoder_.write(job, sink);
    }

    std::optional<uint64_t> keep(const PictureShape &shape) override {
        const uint64_t key = keyOf(*shape.picture);
        if (!store_) store_.emplace(folder_);
        kept_ = true;
        if (store_->has(key)) return key;
        if (!store_->keep(key, [&](const ByteSink &sink) { return write(shape, sink); }))
            return std::nullopt;
        return key;
    }

    bool writeKept(uint64_t key, const ByteSink &sink) override {
        return store_ && store_->write(key, sink).value_or(false);
    }

private:
    static constexpr size_t kNoJob = static_cast<size_t>(-1);
    size_t jobOf(const PictureShape &shape) const {
        if (placed_ == nullptr || placed_->pictures.empty()) return kNoJob;
        const auto k = static_cast<size_t>(&shape - placed_->pictures.data());
        return k < jobOf_.size() ? jobOf_[k] : kNoJob;
    }

    std::filesystem::path folder_;
    std::optional<EncodedPictures> store_;
    bool kept_ = false;  // a backend keeps pictures for its end
    PagePictureEncoder encoder_;
    const PlacedPage *placed_ = nullptr;
    std::vector<size_t> jobOf_;  // each picture's job of the encoder, kNoJob for none
};

DocumentCore::DocumentCore(std::unique_ptr<DocumentBackend> backend, TextDecoder decode,
                           const CoreOptions &options)
    : backend_(std::move(backend)),
      arranger_(options.arrange, std::move(decode)),
      options_(options),
      pictures_(std::make_unique<Pictures>(options.folder, options.ahead, options.secondThread)) {
    if (!options.ahead) return;
    drafts_.emplace(options.folder);
    if (drafts_->file() == nullptr)
        drafts_.reset();
    else
        arranger_.draftPages();
}

DocumentCore::~DocumentCore() = default;

void DocumentCore::survey(const DocumentPage &page) {
    arranger_.survey(page);
    for (const PageItem &item : page.items) {
        if (const auto *p = std::get_if<Picture>(&item)) {
            pictures_->encodeAhead(*p);
        } else if (const auto *t = std::get_if<TextRecord>(&item)) {
            listColour(t->color);
        } else if (const auto *table = std::get_if<TableRecord>(&item)) {
            // Borders and shading are coloured like text.
            for (const TableCell &cell : table->cells) {
                if (cell.shading) listColour(*cell.shading);
                for (const CellBorder *b : {&cell.top, &cell.left, &cell.bottom, &cell.right})
                    if (b->width > 0) listColour(b->color);
            }
        }
    }
    for (const std::vector<StyleRun> &runs : page.runs) {
        for (const StyleRun &run : runs) {
            listColour(run.color);
            if (!run.family.empty() && facts_.fonts.size() < kMaxFonts &&
                listedFonts_.insert(run.family).second)
                facts_.fonts.push_back(run.family);
        }
    }
}

void DocumentCore::listColour(uint32_t colour) {
    colour &= 0x00FFFFFF;
    if (facts_.colours.size() < kMaxColours && listedColours_.insert(colour).second)
        facts_.colours.push_back(colour);
}

// The page as page() would write it, into the drafts file: what it takes of the facts of the
// pages before is final already.
void DocumentCore::draft(const DocumentPage &page) {
    const uint32_t index = drafted_++;
    if (!drafts_) return;
    PageArranger::Assumptions assumed;
    arranger_.noteAssumptions(&assumed);
    const PageArranger::PreparedText prepared = arranger_.prepareSurveyed(page);
    const PlacedPage placed = arranger_.arrange(page, prepared);
    arranger_.noteAssumptions(nullptr);
    if (!drafts_->add(std::move(assumed))) return;
    drafts_->end(write(drafts_->file(), index, placed));
}

void DocumentCore::beginDocument(std::FILE *out, const DocumentOutline &outline) {
    if (drafts_) {
        drafts_->settle(arranger_);
        if (drafts_->allHold(outline.pageCount)) pictures_->dropAhead();
    }
    facts_.pageCount = outline.pageCount;
    DocumentPage first;
    first.head = outline.firstPage;
    const PlacedPage paper = arranger_.arrange(first);
    facts_.paper.width = paper.width;
    facts_.paper.height = paper.height;
    facts_.paper.landscape = paper.landscape;
    document_ = out;
    written_ = 0;
    backend_->begin(out, facts_);
}

void DocumentCore::prepare(DocumentPage &page) {
    if (drafts_ && drafts_->holds(prepared_++)) return;  // copied as it stands
    page.prepared = std::make_shared<PageArranger::PreparedText>(arranger_.prepare(page));
}

bool DocumentCore::page(const DocumentPage &page) {
    const uint32_t index = written_++;
    if (drafts_ && drafts_->holds(index))
        return drafts_->copy(index, index + 1, document_, failure_);
    const auto *prepared = static_cast<const PageArranger::PreparedText *>(page.prepared.get());
    const PlacedPage placed =
        prepared ? arranger_.arrange(page, *prepared) : arranger_.arrange(page);
    return write(document_, index, placed);
}

std::optional<bool> DocumentCore::writeDrafts(uint32_t pageCount,
                                              const std::function<void(uint32_t)> &written) {
    if (!drafts_ || !drafts_->allHold(pageCount)) return std::nullopt;
    const bool copied = drafts_->copy(0, pageCount, document_, failure_, [&](size_t pages) {
        if (written) written(static_cast<uint32_t>(pages));
    });
    written_ = pageCount;
    return copied;
}

std::string DocumentCore::failure() const {
    return failure_.empty() ? backend_->failure() : failure_;
}

bool DocumentCore::endDocument() { return backend_->end(document_, facts_, *pictures_); }

bool DocumentCore::write(std::FILE *out, uint32_t index, const PlacedPage &placed) {
    pictures_->beginPage(placed);
    const bool whole = backend_->page(out, index, placed, facts_, *pictures_);
    pictures_->endPage();
    return whole;
}

}  // namespace docmint
