#include "writer/rtf_backend.h"

#include "writer/font_widths.h"
#include "writer/page_units.h"
#include "writer/png_picture.h"
#include "writer/rtf_syntax.h"

#include "config/cores.h"
#include "model/whole_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace docmint {

namespace {

// Distinct text colours kept in the colour table; text in further colours takes the default.
constexpr size_t kMaxColours = 4096;
// Win32 pen styles as captured, which map one to one onto the dash styles of line shapes.
constexpr int32_t kPenStyleDashDotDot = 4;
constexpr int32_t kPenStyleNull = 5;
// Shape types of the drawing properties.
constexpr int64_t kShapeLine = 20;
constexpr int64_t kShapePicture = 75;
constexpr int64_t kShapeTextBox = 202;
// The text-wrapping property of a shape's text: none.
constexpr int64_t kWrapNone = 2;
// Height of the paragraph at the top of each page that holds the page's shapes (twips: a point).
constexpr int64_t kAnchorTwips = 20;

// The font table's family of each face, in the order of kFaces: the first is the default font.
constexpr std::string_view kFontFamilies[] = {"\\fswiss", "\\froman", "\\fmodern\\fprq1"};

int64_t fontNumber(Face face) {
    switch (face) {
        case Face::Serif:
            return 1;
        case Face::Fixed:
            return 2;
        case Face::Sans:
            break;
    }
    return 0;
}

// The paragraph that holds shapes or a column break: one point high, in a one-point font.
constexpr std::string_view kTinyParagraph = "\\pard\\plain\\nowidctlpar\\sl-20\\slmult0\\fs2 ";

// Bytes of the drafts file's buffer, and of each piece copied from it into the document.
constexpr size_t kDraftBuffer = 1 << 16;
constexpr size_t kDraftCopyPiece = 1 << 18;

// Pages written ahead (drafts): each page's RTF as the document takes it, one after the other in a
// file without a name, with what its arrangement took of the survey then. Memory holds one entry
// per page; a draft whose assumptions the whole survey does not give is written again.
class Drafts {
public:
    explicit Drafts(const std::filesystem::path &folder) : buffer_(kDraftBuffer) {
        const int fd = openNamelessFile(folder);
        if (fd < 0) return;
        file_ = ::fdopen(fd, "w+b");
        if (file_ == nullptr) {
            ::close(fd);
            return;
        }
        std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    }
    ~Drafts() {
        if (file_ != nullptr) std::fclose(file_);
    }
    Drafts(const Drafts &) = delete;
    Drafts &operator=(const Drafts &) = delete;

    // Where the next draft goes; null when there is no file.
    std::FILE *file() const { return file_; }

    // The draft of the next page starts at `at` of file().
    void add(uint64_t at, PageArranger::Assumptions assumed) {
        pages_.push_back({at, 0, false, false, std::move(assumed)});
    }
    // Called once the draft of the page just added is written; not `whole` when a picture's bitmap
    // could not be read (the page is written again then, and fails as it did).
    void end(bool whole) {
        pages_.back().whole = whole;
        const off_t at = ftello(file_);
        if (at < 0 || std::ferror(file_)) {
            broken_ = true;
            return;
        }
        pages_.back().length = static_cast<uint64_t>(at) - pages_.back().at;
    }

    // Once the survey has ended: tells which drafts hold, and makes them readable. Drafts that
    // could not all be written are given up at once, and the room they took on the disk with
    // them, before the document needs it.
    void settle(const PageArranger &arranger) {
        if (file_ == nullptr || std::fflush(file_) != 0 || std::ferror(file_)) broken_ = true;
        if (broken_ && file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        for (Page &page : pages_) {
            page.holds = !broken_ && page.whole && arranger.holds(page.assumed);
            page.assumed = {};
        }
    }
    bool holds(size_t page) const { return page < pages_.size() && pages_[page].holds; }
    bool allHold(size_t count) const {
        if (pages_.size() != count) return false;
        return std::all_of(pages_.begin(), pages_.end(), [](const Page &p) { return p.holds; });
    }

    // Copies the drafts of pages [first, last) into `out` in pieces of kDraftCopyPiece bytes at
    // most, telling `copied` the pages copied whole after each piece that ends one; false with
    // `error` when they could not be read back.
    bool copy(size_t first, size_t last, std::FILE *out, std::string &error,
              const std::function<void(size_t)> &copied = {}) {
        if (first >= last) return true;
        const uint64_t end = pages_[last - 1].at + pages_[last - 1].length;
        uint64_t at = pages_[first].at;
        std::vector<char> piece(static_cast<size_t>(std::min<uint64_t>(kDraftCopyPiece, end - at)));
        for (size_t page = first; at < end;) {
            const auto part = static_cast<size_t>(std::min<uint64_t>(piece.size(), end - at));
            errno = 0;  // a file cut short sets none
            if (!readWholeAt(fileno(file_), at, piece.data(), part)) {
                error = std::string("cannot read back the pages written ahead: ") +
                        (errno != 0 ? std::strerror(errno) : "the file is shorter");
                return false;
            }
            fwrite_unlocked(piece.data(), 1, part, out);
            // Each draft is copied once: the room it took goes back to the disk as the document
            // takes its own, so that the document never needs its size twice over.
            ::fallocate(fileno(file_), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                        static_cast<off_t>(at), static_cast<off_t>(part));
            at += part;
            const size_t before = page;
            while (page < last && pages_[page].at + pages_[page].length <= at) ++page;
            if (page != before && copied) copied(page);
        }
        return true;
    }

private:
    struct Page {
        uint64_t at = 0, length = 0;
        bool whole = false;
        bool holds = false;
        PageArranger::Assumptions assumed;
    };
    std::vector<char> buffer_;
    std::FILE *file_ = nullptr;
    std::vector<Page> pages_;
    bool broken_ = false;  // a draft could not be written: none is used
};

class RtfBackend final : public DocumentBackend {
public:
    RtfBackend(TextDecoder decode, ArrangeOptions options,
               std::optional<std::filesystem::path> aheadFolder)
        : arranger_(options, std::move(decode)) {
        if (!aheadFolder) return;
        encoded_.emplace(*aheadFolder);
        drafts_.emplace(*aheadFolder);
        if (drafts_->file() == nullptr)
            drafts_.reset();
        else
            arranger_.draftPages();
    }

    void setTextBoxes(bool on) override { arranger_.setTextBoxes(on); }

    // The survey learns the document's faces and line distances from its text.
    bool surveysText() const override { return true; }

    void survey(const DocumentPage &page) override {
        arranger_.survey(page);
        if (encoded_) {
            for (const PageItem &item : page.items) {
                const auto *p = std::get_if<Picture>(&item);
                if (p == nullptr || p->record.width <= 0 || p->record.height <= 0) continue;
                if (std::optional<BitmapLayout> layout = showableBitmap(p->bitmap))
                    encoded_->add(p->bitmap, *layout);
            }
        }
        for (const PageItem &item : page.items) {
            const auto *t = std::get_if<TextRecord>(&item);
            if (t == nullptr) continue;
            uint32_t colour = t->color & 0x00FFFFFF;
            if (colourIndex_.count(colour) || colours_.size() >= kMaxColours) continue;
            colours_.push_back(colour);
            colourIndex_[colour] = static_cast<int>(colours_.size());
        }
    }

    // The page as page() would write it, into the drafts file: the sections and pages before it
    // are those of the document's pages before, the colour table's indices are already final.
    void draft(const DocumentPage &page) override {
        if (!drafts_) return;
        const off_t at = ftello(drafts_->file());
        if (at < 0) {
            drafts_.reset();
            return;
        }
        PageArranger::Assumptions assumed;
        arranger_.noteAssumptions(&assumed);
        const PageArranger::PreparedText prepared = arranger_.prepareSurveyed(page);
        const PlacedPage placed = arranger_.arrange(page, prepared);
        arranger_.noteAssumptions(nullptr);
        drafts_->add(static_cast<uint64_t>(at), std::move(assumed));
        out_.emplace(drafts_->file());
        sections_ = pages_;
        const bool whole = write(placed);
        out_.reset();
        drafts_->end(whole);
    }

    void beginDocument(std::FILE *file, const DocumentOutline &outline) override {
        if (drafts_) {
            drafts_->settle(arranger_);
            // Every picture is in the drafts: the encoded ones are not asked for again.
            if (drafts_->allHold(outline.pageCount)) encoded_.reset();
        }
        sections_ = pages_ = 0;
        document_ = file;
        out_.emplace(file);
        out().put("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
        for (Face face : kFaces) {
            out().put('{');
            out().word("f", fontNumber(face));
            out().put(kFontFamilies[fontNumber(face)]);
            out().put("\\fcharset0 ");
            out().put(faceName(face));
            out().put(";}");
        }
        out().put("}\n{\\colortbl;");
        for (uint32_t c : colours_) {
            out().word("red", c & 0xFF);
            out().word("green", (c >> 8) & 0xFF);
            out().word("blue", (c >> 16) & 0xFF);
            out().put(';');
        }
        out().put("}\n");
        DocumentPage first;
        first.head = outline.firstPage;
        PlacedPage paper = arranger_.arrange(first);
        out().word("paperw", paper.width);
        out().word("paperh", paper.height);
        if (paper.landscape) out().put("\\landscape");
        out().put("\\margl0\\margr0\\margt0\\margb0\n");
    }

    void prepare(DocumentPage &page) override {
        if (drafts_ && drafts_->holds(preparedPages_++)) return;  // copied as it stands
        page.prepared = std::make_shared<PageArranger::PreparedText>(arranger_.prepare(page));
    }

    bool page(const DocumentPage &page) override {
        const auto index = static_cast<size_t>(pages_);
        if (drafts_ && drafts_->holds(index)) {
            if (!drafts_->copy(index, index + 1, document_, failure_)) return false;
            sections_ = ++pages_;
            return true;
        }
        const auto *prepared = static_cast<const PageArranger::PreparedText *>(page.prepared.get());
        const PlacedPage placed =
            prepared ? arranger_.arrange(page, *prepared) : arranger_.arrange(page);
        return write(placed);
    }

    std::optional<bool> writeDrafts(uint32_t pageCount,
                                    const std::function<void(uint32_t)> &written) override {
        if (!drafts_ || !drafts_->allHold(pageCount)) return std::nullopt;
        const bool copied = drafts_->copy(0, pageCount, document_, failure_, [&](size_t pages) {
            if (written) written(static_cast<uint32_t>(pages));
        });
        sections_ = pages_ = pageCount;
        return copied;
    }

    std::string failure() const override { return failure_; }

    void endDocument() override {
        out().put("}\n");
        out_.reset();
    }

private:
    RtfOut &out() { return *out_; }

    // Writes one arranged page; false when a picture's bitmap could not be read.
    bool write(const PlacedPage &placed) {
        // Every page starts a section of its own size, and its first paragraph breaks the page
        // too, for the word processors that take a section break for no page break.
        startSection(placed, nullptr, true);
        out().put(kTinyParagraph);
        if (pages_ > 0) out().put("\\pagebb ");
        ++pages_;
        shapeCount_ = 0;
        // The pictures this writer can show are encoded in their order, the next one ahead on a
        // second thread while one is written.
        std::vector<PagePictureEncoder::Job> jobs;
        for (const PictureShape &p : placed.pictures) {
            if (encoded_ && encoded_->has(p.picture->bitmap)) continue;  // encoded before
            if (std::optional<BitmapLayout> layout = showableBitmap(p.picture->bitmap))
                jobs.push_back({&p.picture->bitmap, *layout});
        }
        pictures_.begin(std::move(jobs));
        bool readable = true;
        size_t shown = 0;
        for (const PictureShape &p : placed.pictures) {
            readable = picture(p, shown);
            if (!readable) break;
        }
        pictures_.end();
        if (readable) {
            for (const LineShape &l : placed.lines) line(l);
            for (const TextBoxShape &t : placed.textBoxes) textBox(t);
        }
        out().put("\\par\n");
        int64_t cursor = kAnchorTwips;
        bool inFirstSection = true;
        for (const FlowBand &band : placed.bands) {
            if (!(inFirstSection && band.columns.size() == 1)) startSection(placed, &band, false);
            inFirstSection = false;
            cursor = flowBand(band, cursor);
        }
        return readable;
    }

    // A section of the page's size: a new page, or (continuous) a band of columns below the last.
    void startSection(const PlacedPage &page, const FlowBand *band, bool newPage) {
        if (sections_ > 0) out().put("\\sect");
        ++sections_;
        out().put(newPage ? "\\sectd\\sbkpage" : "\\sectd\\sbknone");
        out().word("pgwsxn", page.width);
        out().word("pghsxn", page.height);
        if (page.landscape) out().put("\\lndscpsxn");
        // No margins: word processors keep one page style's margins for the continuous sections
        // of a page, and the columns span the page.
        out().put("\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0");
        if (band != nullptr && band->columns.size() > 1) {
            const std::vector<FlowColumn> &columns = band->columns;
            out().word("cols", static_cast<int64_t>(columns.size()));
            for (size_t j = 0; j < columns.size(); ++j) {
                out().word("colno", static_cast<int64_t>(j + 1));
                if (j + 1 < columns.size())
                    out().word("colsr",
                               std::max<int64_t>(columns[j + 1].left - columns[j].right, 0));
                out().word("colw", std::max<int64_t>(columns[j].right - columns[j].left, 1));
            }
        }
        out().put('\n');
    }

    // Writes a band below `cursor` (twips from the page's top); returns its bottom.
    int64_t flowBand(const FlowBand &band, int64_t cursor) {
        const int64_t start = cursor;
        int64_t bottom = cursor;
        const bool columns = band.columns.size() > 1;
        for (size_t j = 0; j < band.columns.size(); ++j) {
            const FlowColumn &column = band.columns[j];
            // Each column opens with a one-point paragraph, the later ones with a column break:
            // the space before the first line then counts from the band's top in every column
            // (a word processor may move a section's first spacing above the section).
            int64_t at = start;
            if (columns) {
                out().put(kTinyParagraph);
                if (j > 0) out().put("\\column");
                out().put("\\par\n");
                at += kAnchorTwips;
            }
            for (const FlowParagraph &p : column.paragraphs) {
                const int64_t before = std::max<int64_t>(p.top - at, 0);
                out().put("\\pard\\plain\\nowidctlpar\\ql");
                out().word("sb", before);
                out().put("\\sa0");
                out().word("sl", -p.lineHeight);
                out().put("\\slmult0");
                out().word("li", std::max<int64_t>(p.left - column.left, 0));
                out().put("\\ri0 ");
                characterFormat(p.style);
                putRtfText(out(), p.text, p.style.spacing, p.style.spaceSpacing);
                out().put("\\par\n");
                at += before + p.lineHeight * p.lines;
            }
            bottom = std::max(bottom, at);
        }
        return bottom;
    }

    void characterFormat(const TextStyle &style) {
        out().word("f", fontNumber(style.face));
        out().word("fs", style.halfPoints);
        if (style.bold) out().put("\\b");
        if (style.italic) out().put("\\i");
        auto found = colourIndex_.find(style.colour);
        out().word("cf", found == colourIndex_.end() ? 0 : found->second);
        if (style.spacing != 0) out().word("expndtw", style.spacing);
        out().put(' ');
    }

    void shapeStart(int64_t left, int64_t top, int64_t right, int64_t bottom, bool behind) {
        ++shapeCount_;
        out().put("{\\shp{\\*\\shpinst");
        out().word("shpleft", left);
        out().word("shptop", top);
        out().word("shpright", right);
        out().word("shpbottom", bottom);
        out().put("\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0");
        out().word("shpfblwtxt", behind ? 1 : 0);
        out().word("shpz", shapeCount_);
        out().word("shplid", 1024 + shapeCount_);
        out().property("posrelh", 1);  // against the page
        out().property("posrelv", 1);
        if (behind) out().property("fBehindDocument", 1);
    }
    void shapeEnd() { out().put("}}\n"); }

    void textBox(const TextBoxShape &t) {
        shapeStart(t.left, t.top, t.left + t.width, t.top + t.height, false);
        out().property("shapeType", kShapeTextBox);
        out().property("fFilled", 0);
        out().property("fLine", 0);
        out().property("dxTextLeft", 0);
        out().property("dyTextTop", 0);
        out().property("dxTextRight", 0);
        out().property("dyTextBottom", 0);
        out().property("WrapText", kWrapNone);
        out().property("fFitShapeToText", 1);
        out().put("{\\shptxt \\pard\\plain\\ql\\sb0\\sa0");
        out().word("sl", -t.lineHeight);
        out().put("\\slmult0 ");
        characterFormat(t.style);
        // Each line is a paragraph of its own: a reader may drop the formatting of a shape's
        // last paragraph, and with it the exact line height, while ending that one as well makes
        // it move the shapes after a picture to the next page.
        std::u16string_view text = t.text;
        for (size_t start = 0; start <= text.size();) {
            const size_t end = std::min(text.find(u'\n', start), text.size());
            if (start > 0) out().put("\\par ");
            putRtfText(out(), text.substr(start, end - start), t.style.spacing,
                       t.style.spaceSpacing);
            start = end + 1;
        }
        out().put("}");
        shapeEnd();
    }

    // False only when the bitmap could not be read while writing. `shown` counts the pictures
    // of the page shown so far.
    bool picture(const PictureShape &shape, size_t &shown) {
        const Picture &picture = *shape.picture;
        std::optional<BitmapLayout> layout = showableBitmap(picture.bitmap);
        if (!layout) return true;  // not a bitmap this writer can show: the picture is left out
        shapeStart(shape.left, shape.top, shape.left + shape.width, shape.top + shape.height, true);
        out().property("shapeType", kShapePicture);
        out().property("fLine", 0);
        out().put("{\\sp{\\sn pib}{\\sv {\\pict\\pngblip");
        out().word("picw", layout->width);
        out().word("pich", layout->height);
        out().word("picwgoal", shape.width);
        out().word("pichgoal", shape.height);
        out().put('\n');
        out().resetHex();
        const PngEncoder::Sink sink = [this](const uint8_t *data, size_t size) {
            out().hex(data, size);
        };
        bool encoded;
        if (encoded_ && encoded_->has(picture.bitmap))
            encoded = encoded_->write(picture.bitmap, sink).value_or(false);
        else
            encoded = pictures_.write(shown++, sink);
        out().put("}}}");
        shapeEnd();
        return encoded;
    }

    void line(const LineShape &l) {
        if (l.dash == kPenStyleNull) return;  // a pen that draws nothing
        shapeStart(std::min(l.x0, l.x1), std::min(l.y0, l.y1), std::max(l.x0, l.x1),
                   std::max(l.y0, l.y1), false);
        out().property("shapeType", kShapeLine);
        // A line shape runs from the top left to the bottom right of its box; a segment rising to
        // the right runs the other diagonal.
        const int64_t dx = l.x1 - l.x0, dy = l.y1 - l.y0;
        if ((dx < 0 && dy > 0) || (dx > 0 && dy < 0)) out().property("fFlipH", 1);
        out().property("lineColor", l.colour);
        out().property("lineWidth", l.width * kEmuPerTwip);
        if (l.dash > 0 && l.dash <= kPenStyleDashDotDot) out().property("lineDashing", l.dash);
        shapeEnd();
    }

    PageArranger arranger_;
    // The colour table: 0x00BBGGRR in table order, and each colour's index (1-based).
    std::vector<uint32_t> colours_;
    std::unordered_map<uint32_t, int> colourIndex_;
    std::optional<RtfOut> out_;  // between beginDocument() and endDocument()
    PagePictureEncoder pictures_{!oneCoreRequested()};
    std::optional<EncodedPictures> encoded_;  // pictures encoded by the survey
    std::optional<Drafts> drafts_;            // pages written while the survey ran
    std::FILE *document_ = nullptr;           // from beginDocument()
    size_t preparedPages_ = 0;
    std::string failure_;
    int64_t sections_ = 0;
    int64_t pages_ = 0;
    int64_t shapeCount_ = 0;
};

}  // namespace

std::unique_ptr<DocumentBackend> createRtfBackend(
    TextDecoder decode, ArrangeOptions options, std::optional<std::filesystem::path> aheadFolder) {
    return std::make_unique<RtfBackend>(std::move(decode), options, std::move(aheadFolder));
}

}  // namespace docmint
