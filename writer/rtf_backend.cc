#include "writer/rtf_backend.h"

#include "writer/page_units.h"
#include "writer/png_picture.h"
#include "writer/rtf_syntax.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace docmint {

namespace {

// Distinct text colours kept in the colour table; text in further colours takes the default.
constexpr size_t kMaxColours = 4096;
// A text box is made this much wider than its block (percent), so that a face with wider glyphs
// than the original's does not wrap the line.
constexpr int64_t kTextBoxSlackPercent = 20;
// Line height of a text box line, in percent of the font size, used for the box's first size.
constexpr int64_t kTextBoxLinePercent = 125;
// Win32 pen styles as captured, which map one to one onto the dash styles of line shapes.
constexpr int32_t kPenStyleDashDotDot = 4;
constexpr int32_t kPenStyleNull = 5;
// Shape types of the drawing properties.
constexpr int64_t kShapeLine = 20;
constexpr int64_t kShapePicture = 75;
constexpr int64_t kShapeTextBox = 202;

class RtfBackend final : public DocumentBackend {
public:
    explicit RtfBackend(std::function<std::u16string(std::string_view)> decode)
        : decode_(std::move(decode)) {}

    void survey(const DocumentPage &page) override {
        for (const PageItem &item : page.items) {
            const auto *t = std::get_if<TextRecord>(&item);
            if (t == nullptr) continue;
            uint32_t colour = t->color & 0x00FFFFFF;
            if (colourIndex_.count(colour) || colours_.size() >= kMaxColours) continue;
            colours_.push_back(colour);
            colourIndex_[colour] = static_cast<int>(colours_.size());
        }
    }

    void beginDocument(std::FILE *file, const DocumentOutline &outline) override {
        out_.emplace(file);
        out().put(
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss\\fcharset0 "
            "Arial;}}\n");
        out().put("{\\colortbl;");
        for (uint32_t c : colours_) {
            out().word("red", c & 0xFF);
            out().word("green", (c >> 8) & 0xFF);
            out().word("blue", (c >> 16) & 0xFF);
            out().put(';');
        }
        out().put("}\n");
        PageUnits units(outline.firstPage.pageDpi);
        out().word("paperw", units.pageWidthTwips(outline.firstPage.width));
        out().word("paperh", units.pageHeightTwips(outline.firstPage.height));
        out().put("\\margl0\\margr0\\margt0\\margb0\n");
    }

    bool page(const DocumentPage &page) override {
        startSection(page.head);
        bool readable = true;
        for (const PageItem &item : page.items) {
            if (const auto *t = std::get_if<TextRecord>(&item)) {
                if (t->flags & kFlagTextBox)
                    textBox(*t);
                else
                    flowingText(*t);
            } else if (const auto *p = std::get_if<Picture>(&item)) {
                readable = picture(*p);
                if (!readable) break;
            } else if (const auto *l = std::get_if<LineRecord>(&item)) {
                line(*l);
            }
        }
        endSection();
        return readable;
    }

    void endDocument() override {
        out().put("}\n");
        out_.reset();
    }

private:
    RtfOut &out() { return *out_; }

    // One section per page, without margins.
    void startSection(const PageHead &head) {
        units_ = PageUnits(head.pageDpi);
        if (sections_ > 0) out().put("\\sect");
        ++sections_;
        out().put("\\sectd\\sbkpage");
        out().word("pgwsxn", units_.pageWidthTwips(head.width));
        out().word("pghsxn", units_.pageHeightTwips(head.height));
        out().put("\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\n");
        anchorOpen_ = false;
        paragraphs_ = 0;
    }

    void endSection() {
        closeAnchor();
        if (paragraphs_ == 0) out().put("\\pard\\plain\\par\n");  // an empty page still is a page
    }

    // Shapes hang on a one-point paragraph at the top of the page.
    void openAnchor() {
        if (anchorOpen_) return;
        out().put("\\pard\\plain\\sl-20\\slmult0\\fs2 ");
        anchorOpen_ = true;
    }
    void closeAnchor() {
        if (!anchorOpen_) return;
        out().put("\\par\n");
        anchorOpen_ = false;
        ++paragraphs_;
    }

    void characterFormat(const TextRecord &t) {
        out().put("\\f0");
        out().word("fs", units_.halfPoints(t.height));
        if (t.flags & kFlagBold) out().put("\\b");
        if (t.flags & kFlagItalic) out().put("\\i");
        auto found = colourIndex_.find(t.color & 0x00FFFFFF);
        out().word("cf", found == colourIndex_.end() ? 0 : found->second);
        out().put(' ');
    }

    void shapeStart(int64_t left, int64_t top, int64_t right, int64_t bottom) {
        openAnchor();
        ++shapeCount_;
        out().put("{\\shp{\\*\\shpinst");
        out().word("shpleft", left);
        out().word("shptop", top);
        out().word("shpright", right);
        out().word("shpbottom", bottom);
        out().put(
            "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0"
            "\\shpfblwtxt0");
        out().word("shpz", shapeCount_);
        out().word("shplid", 1024 + shapeCount_);
        out().property("posrelh", 1);  // against the page
        out().property("posrelv", 1);
    }
    void shapeEnd() { out().put("}}\n"); }

    void textBox(const TextRecord &t) {
        std::u16string units = decode_(t.text);
        int64_t lines = 1 + std::count(units.begin(), units.end(), u'\n');
        int64_t left = units_.twips(t.x);
        int64_t top = units_.twips(t.y);
        int64_t width =
            units_.twips(std::max<int64_t>(t.width, 1)) * (100 + kTextBoxSlackPercent) / 100;
        int64_t height =
            units_.twips(std::max<int64_t>(t.height, 1)) * lines * kTextBoxLinePercent / 100;
        shapeStart(left, top, left + width, top + height);
        out().property("shapeType", kShapeTextBox);
        out().property("fFilled", 0);
        out().property("fLine", 0);
        out().property("dxTextLeft", 0);
        out().property("dyTextTop", 0);
        out().property("dxTextRight", 0);
        out().property("dyTextBottom", 0);
        out().property("fFitShapeToText", 1);
        out().put("{\\shptxt \\pard\\plain\\ql ");
        characterFormat(t);
        putRtfText(out(), units);
        out().put("}");
        shapeEnd();
    }

    void flowingText(const TextRecord &t) {
        closeAnchor();
        std::string_view bytes = t.text;
        size_t blankLines = 0;
        while (blankLines < bytes.size() && bytes[blankLines] == '\n') ++blankLines;
        bytes.remove_prefix(blankLines);
        // A leading line feed stands for one line of the block's height plus a third.
        int64_t step =
            units_.twips(std::max<int64_t>(t.height, 0) + std::max<int64_t>(t.height, 0) / 3);
        for (size_t i = 0; i < blankLines; ++i) {
            out().put("\\pard\\plain");
            if (step > 0) out().word("sl", -step);
            out().put("\\slmult0");
            out().word("fs", units_.halfPoints(t.height));
            out().put(" \\par\n");
        }
        out().put("\\pard\\plain\\ql");
        out().word("li", std::max<int64_t>(units_.twips(t.x), 0));
        out().put(' ');
        characterFormat(t);
        putRtfText(out(), decode_(bytes));
        out().put("\\par\n");
        paragraphs_ += blankLines + 1;
    }

    // False only when the bitmap could not be read while writing.
    bool picture(const Picture &picture) {
        const PictureRecord &p = picture.record;
        if (p.width <= 0 || p.height <= 0) return true;
        std::optional<BitmapLayout> layout = showableBitmap(picture.bitmap);
        if (!layout) return true;  // not a bitmap this writer can show: the picture is left out
        int64_t left = units_.twips(p.x);
        int64_t top = units_.twips(p.y);
        int64_t width = units_.twips(p.width);
        int64_t height = units_.twips(p.height);
        shapeStart(left, top, left + width, top + height);
        out().property("shapeType", kShapePicture);
        out().property("fLine", 0);
        out().put("{\\sp{\\sn pib}{\\sv {\\pict\\pngblip");
        out().word("picw", layout->width);
        out().word("pich", layout->height);
        out().word("picwgoal", width);
        out().word("pichgoal", height);
        out().put('\n');
        out().resetHex();
        bool encoded =
            png_.encode(picture.bitmap, *layout,
                        [this](const uint8_t *data, size_t size) { out().hex(data, size); });
        out().put("}}}");
        shapeEnd();
        return encoded;
    }

    void line(const LineRecord &l) {
        if (l.penStyle == kPenStyleNull) return;  // a pen that draws nothing
        int64_t x0 = l.x, y0 = l.y;
        int64_t x1 = x0 + l.dx, y1 = y0 + l.dy;
        shapeStart(units_.twips(std::min(x0, x1)), units_.twips(std::min(y0, y1)),
                   units_.twips(std::max(x0, x1)), units_.twips(std::max(y0, y1)));
        out().property("shapeType", kShapeLine);
        // A line shape runs from the top left to the bottom right of its box; a segment rising to
        // the right runs the other diagonal.
        if ((l.dx < 0 && l.dy > 0) || (l.dx > 0 && l.dy < 0)) out().property("fFlipH", 1);
        out().property("lineColor", l.color & 0x00FFFFFF);
        out().property("lineWidth", units_.emu(std::max<int32_t>(l.penWidth, 1)));
        if (l.penStyle > 0 && l.penStyle <= kPenStyleDashDotDot)
            out().property("lineDashing", l.penStyle);
        shapeEnd();
    }

    std::function<std::u16string(std::string_view)> decode_;
    // The colour table: 0x00BBGGRR in table order, and each colour's index (1-based).
    std::vector<uint32_t> colours_;
    std::unordered_map<uint32_t, int> colourIndex_;
    std::optional<RtfOut> out_;  // between beginDocument() and endDocument()
    PngEncoder png_;
    PageUnits units_{kDefaultDpi};
    int64_t sections_ = 0;
    bool anchorOpen_ = false;
    size_t paragraphs_ = 0;
    int64_t shapeCount_ = 0;
};

}  // namespace

std::unique_ptr<DocumentBackend> createRtfBackend(
    std::function<std::u16string(std::string_view)> decode) {
    return std::make_unique<RtfBackend>(std::move(decode));
}

}  // namespace docmint
