#include "writer/page_arrangement.h"

#include "writer/flow_columns.h"
#include "writer/font_widths.h"
#include "writer/page_units.h"

#include "interchange/page_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace docmint {

namespace {

// The layout's ZoomRatio / 29: output units per page pixel.
constexpr double kZoomDivisor = 29;
// With text boxes off the layout makes the page this much taller than the PDF's.
constexpr double kFlowingPageStretch = 1.2;
// The layout puts a block's y this many font heights above its baseline, and its x a third of a
// font height right of its first glyph (whole pixels).
constexpr double kBaselineDrop = 1.5;
constexpr int32_t kIndentDivisor = 3;
// Where word processors put the first baseline of a text box: this share of the font size below
// the box's top, whatever the line height (one uses the face's ascent, the other 4/5 of an exact
// line height, which the line height below makes the same).
constexpr double kBoxBaselineShare = 0.94;
// The line height of a text box when nothing tells the lines' distance: kBoxBaselineShare / 0.8
// of the font size, close to the usual single spacing.
constexpr double kBoxLineShare = kBoxBaselineShare * 5 / kBaselineFifths;
// The distance of merged lines, told by the next block below, is believed within these shares of
// the font size.
constexpr double kMinLineShare = 1.0;
constexpr double kMaxLineShare = 2.0;
// The layout adds this many pixels to a block's width.
constexpr double kWidthSlackPixels = 10;
// A glyph's advance reaches the layout truncated to whole pixels: half a pixel each is lost, on
// average, for text in a face of unknown widths.
constexpr double kLostPerGlyphPixels = 0.5;
// A record's width matches a face when the face's truncated advances add up to it within this many
// pixels plus this share (a font size between whole pixels, a little character spacing); a face
// matches alone when every other face misses by kFaceMarginPixels more.
constexpr double kFaceMatchPixels = 2;
constexpr double kFaceMatchShare = 0.03;
constexpr double kFaceMarginPixels = 1;
// Character spacing that fits a line to its width stays within these shares of the font size
// (percent): beyond them the width the records give is no measure of the line. Letters set
// further apart than a little read as separate words.
constexpr int64_t kMaxFitPercent = 15;
constexpr int64_t kMaxSpreadPercent = 4;
// A line that would wrap is condensed down to this share of the font size (percent) at most.
constexpr int64_t kMaxCondensePercent = 30;
// Room left at a line's end for a word processor's rounding (twips).
constexpr int64_t kLineEndSlack = 40;
// The size of a page that was never laid out, in output units: what a page head without a usable
// size is taken as.
constexpr int32_t kDefaultPageWidth = 2480;
constexpr int32_t kDefaultPageHeight = 3508;

// Milli-em per em.
constexpr int64_t kMilli = 1000;

int64_t fontTwips(const TextStyle &style) { return style.halfPoints * 10; }

// The widest line of `text` in the face at `style`, and the characters it has.
std::pair<int64_t, int64_t> widestLine(std::u16string_view text, const TextStyle &style) {
    int64_t widest = 0, widestChars = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view line = text.substr(start, end - start);
        const int64_t chars = static_cast<int64_t>(line.size());
        const int64_t width = textWidthMilliEm(line, style.face, style.bold, style.italic) *
                                  fontTwips(style) / kMilli +
                              style.spacing * chars;
        if (width > widest) {
            widest = width;
            widestChars = chars;
        }
        start = end + 1;
    }
    return {widest, widestChars};
}

// Condenses the text so that its widest line fits in `available` twips, within the limit.
void fitWithin(std::u16string_view text, TextStyle &style, int64_t available) {
    auto [widest, chars] = widestLine(text, style);
    if (widest <= available || chars == 0) return;
    const int64_t floor = -fontTwips(style) * kMaxCondensePercent / 100;
    const int64_t over = widest - available;
    style.spacing = std::max(floor, style.spacing - (over + chars - 1) / chars);
}

// A text record's font height in whole page pixels: the layout truncated it to whole units.
int32_t heightPixels(int32_t height, double scale) {
    if (height <= 0) return 0;
    return static_cast<int32_t>(std::ceil(height / scale - 1e-6));
}

// The summed advances that a record's width holds, in page pixels: the layout added
// kWidthSlackPixels and truncated to whole units (half a unit lost on average).
double recordedAdvancePixels(const TextRecord &t, double scale) {
    return (t.width + 0.5) / scale - kWidthSlackPixels;
}

// How far the recorded advances of `glyphs` in `face` lie from those the record holds (pixels,
// positive when the record's are wider): with the spaces drawn or, when that comes closer, without.
double faceResidual(std::u16string_view glyphs, const TextStyle &style, Face face, int32_t emPixels,
                    double recorded) {
    const double drawn = recorded - static_cast<double>(truncatedWidthPixels(
                                        glyphs, face, style.bold, style.italic, emPixels, true));
    if (glyphs.find(u' ') == std::u16string_view::npos) return drawn;
    const double undrawn = recorded - static_cast<double>(truncatedWidthPixels(
                                          glyphs, face, style.bold, style.italic, emPixels, false));
    return std::abs(undrawn) < std::abs(drawn) ? undrawn : drawn;
}

bool withinMatch(double residual, double recorded) {
    return std::abs(residual) <= kFaceMatchPixels + kFaceMatchShare * std::abs(recorded);
}

// The one face whose widths give the record's, if exactly one does.
std::optional<Face> faceOfRecord(std::u16string_view glyphs, const TextStyle &style,
                                 int32_t emPixels, double recorded) {
    if (emPixels <= 0 || glyphs.empty()) return std::nullopt;
    std::optional<Face> best;
    double bestMiss = 0, nextMiss = 0;
    for (Face face : kFaces) {
        const double miss = std::abs(faceResidual(glyphs, style, face, emPixels, recorded));
        if (!best || miss < bestMiss) {
            nextMiss = best ? bestMiss : miss + 2 * kFaceMarginPixels;
            best = face;
            bestMiss = miss;
        } else if (miss < nextMiss) {
            nextMiss = miss;
        }
    }
    if (!withinMatch(bestMiss, recorded) || nextMiss - bestMiss <= kFaceMarginPixels)
        return std::nullopt;
    return best;
}

// The record's text without its line breaks: the glyphs whose advances its width adds up.
std::u16string glyphsOf(std::u16string_view text) {
    std::u16string glyphs;
    glyphs.reserve(text.size());
    for (char16_t c : text)
        if (c != u'\n') glyphs.push_back(c);
    return glyphs;
}

// The leading line feeds and spaces of a record's text stand for distance that the line's own place
// gives: x is where the first glyph is.
std::u16string_view withoutLead(std::u16string_view text) {
    size_t lead = 0;
    while (lead < text.size() && (text[lead] == u'\n' || text[lead] == u' ')) ++lead;
    return text.substr(lead);
}

}  // namespace

void PageArranger::survey(const DocumentPage &page) {
    for (const PageItem &item : page.items) {
        const auto *t = std::get_if<TextRecord>(&item);
        if (t == nullptr) continue;
        const std::u16string glyphs = glyphsOf(withoutLead(decode_(t->text)));
        TextStyle style;
        style.bold = (t->flags & kFlagBold) != 0;
        style.italic = (t->flags & kFlagItalic) != 0;
        if (std::optional<Face> face = faceOfRecord(glyphs, style, heightPixels(t->height, scale_),
                                                    recordedAdvancePixels(*t, scale_)))
            faceVotes_[static_cast<size_t>(*face)] += static_cast<int64_t>(glyphs.size());
    }
}

Face PageArranger::prevailingFace() const {
    size_t best = 0;
    for (size_t k = 1; k < std::size(kFaces); ++k)
        if (faceVotes_[k] > faceVotes_[best]) best = k;
    return kFaces[best];
}

double PageArranger::boxLineUnits(const DocumentPage &page, const TextRecord &box, int64_t lines,
                                  double baseline, double fontUnits) const {
    double line = kBoxLineShare * fontUnits;
    if (lines < 2) return line;
    // The nearest block below that shares some of the box's width ends the box's lines.
    double next = 0;
    for (const PageItem &item : page.items) {
        const auto *t = std::get_if<TextRecord>(&item);
        // Widened first: a record's x and width come from the file and may add up past int32.
        if (t == nullptr || t == &box || t->x >= int64_t{box.x} + box.width ||
            int64_t{t->x} + t->width <= box.x)
            continue;
        const double h = heightPixels(t->height, scale_) * scale_;
        const double b = t->y + 0.5 + kBaselineDrop * h;
        if (b > baseline + (lines - 1) * kMinLineShare * fontUnits && (next == 0 || b < next))
            next = b;
    }
    if (next > 0) {
        const double told = (next - baseline) / lines;
        if (told >= kMinLineShare * fontUnits && told <= kMaxLineShare * fontUnits) line = told;
    }
    return line;
}

PageArranger::PageArranger(ArrangeOptions options, TextDecoder decode)
    : options_(options),
      scale_(std::clamp(options.zoom, kMinZoom, kMaxZoom) / kZoomDivisor),
      decode_(std::move(decode)) {}

PlacedPage PageArranger::arrange(const DocumentPage &page) const {
    PlacedPage placed;

    // Whether the layout made the page taller for flowing text: what the page's first text record
    // says, else what the writer was told.
    bool textBoxes = options_.textBoxes;
    for (const PageItem &item : page.items) {
        if (const auto *t = std::get_if<TextRecord>(&item)) {
            textBoxes = (t->flags & kFlagTextBox) != 0;
            break;
        }
    }

    const double widthUnits = page.head.width > 0 ? page.head.width : kDefaultPageWidth;
    double heightUnits = page.head.height > 0 ? page.head.height : kDefaultPageHeight;
    if (!textBoxes && page.head.height > 0) heightUnits /= kFlowingPageStretch;
    PageUnits units;
    const double largest = std::max(widthUnits, heightUnits) * kTwipsPerUnit;
    if (largest > kMaxPageTwips) units.shrink = kMaxPageTwips / largest;
    placed.width = std::max(units.twips(widthUnits), kMinPageTwips);
    placed.height = std::max(units.twips(heightUnits), kMinPageTwips);
    placed.landscape = placed.width > placed.height;

    std::vector<FlowLine> flow;
    for (const PageItem &item : page.items) {
        if (const auto *p = std::get_if<Picture>(&item)) {
            const PictureRecord &r = p->record;
            if (r.width <= 0 || r.height <= 0) continue;
            placed.pictures.push_back(PictureShape{units.twips(r.x), units.twips(r.y),
                                                   units.twips(r.width), units.twips(r.height), p});
        } else if (const auto *l = std::get_if<LineRecord>(&item)) {
            LineShape line;
            line.x0 = units.twips(l->x);
            line.y0 = units.twips(l->y);
            line.x1 = units.twips(static_cast<double>(l->x) + l->dx);
            line.y1 = units.twips(static_cast<double>(l->y) + l->dy);
            line.width = std::max<int64_t>(units.twips(l->penWidth), 1);
            line.colour = l->color & 0x00FFFFFF;
            line.dash = l->penStyle;
            placed.lines.push_back(line);
        } else if (const auto *t = std::get_if<TextRecord>(&item)) {
            std::u16string text(withoutLead(decode_(t->text)));
            if (text.empty()) continue;

            const int32_t hPixels = heightPixels(t->height, scale_);
            const double fontUnits = hPixels > 0 ? hPixels * scale_ : t->height;
            TextStyle style;
            style.halfPoints = units.halfPoints(fontUnits);
            style.bold = (t->flags & kFlagBold) != 0;
            style.italic = (t->flags & kFlagItalic) != 0;
            style.colour = t->color & 0x00FFFFFF;
            // The face whose widths give the record's width; the document's prevailing face where
            // the text is too short to tell, or its widths match none.
            const std::u16string glyphText = glyphsOf(text);
            const double recorded = recordedAdvancePixels(*t, scale_);
            style.face =
                faceOfRecord(glyphText, style, hPixels, recorded).value_or(prevailingFace());
            const int64_t lineHeight = std::max<int64_t>(units.twips(fontUnits), 1);
            // Half a unit undoes the truncation on average.
            const double baseline = t->y + 0.5 + kBaselineDrop * fontUnits;
            const double left = t->x + 0.5 - (hPixels / kIndentDivisor) * scale_;
            const int64_t top = units.twips(baseline) - lineHeight * kBaselineFifths / 5;
            const int64_t lines = 1 + std::count(text.begin(), text.end(), u'\n');

            // The width the glyphs had on the PDF's page, and the spacing that gives it. Where the
            // face's widths match the record's, what its truncated advances leave over is the
            // character spacing the PDF had; else half a pixel a glyph is taken as lost.
            const int64_t glyphs = static_cast<int64_t>(glyphText.size());
            const double residual = faceResidual(glyphText, style, style.face, hPixels, recorded);
            double extentUnits =
                t->width + (kLostPerGlyphPixels * glyphs - kWidthSlackPixels) * scale_;
            if (hPixels > 0 && withinMatch(residual, recorded)) {
                const double exact = static_cast<double>(textWidthMilliEm(
                                         glyphText, style.face, style.bold, style.italic)) *
                                     hPixels / kMilli;
                extentUnits = (exact + residual) * scale_;
            }
            int64_t natural = 0;
            for (size_t start = 0; start <= text.size();) {
                size_t end = std::min(text.find(u'\n', start), text.size());
                natural += textWidthMilliEm(std::u16string_view(text).substr(start, end - start),
                                            style.face, style.bold, style.italic) *
                           fontTwips(style) / kMilli;
                start = end + 1;
            }
            if (glyphs > 0 && extentUnits > 0) {
                style.spacing = std::clamp((units.twips(extentUnits) - natural) / glyphs,
                                           -fontTwips(style) * kMaxFitPercent / 100,
                                           fontTwips(style) * kMaxSpreadPercent / 100);
            }

            const int64_t x = std::max<int64_t>(units.twips(left), 0);
            if (t->flags & kFlagTextBox) {
                TextBoxShape box;
                box.left = x;
                box.top = units.twips(baseline - kBoxBaselineShare * fontUnits);
                box.lineHeight = units.twips(boxLineUnits(page, *t, lines, baseline, fontUnits));
                box.height = box.lineHeight * lines;
                // The box ends at the page's right edge; its text is condensed to fit in it.
                fitWithin(text, style, placed.width - x - kLineEndSlack);
                box.width =
                    std::min(widestLine(text, style).first + kLineEndSlack, placed.width - x);
                box.style = style;
                box.text = std::move(text);
                placed.textBoxes.push_back(std::move(box));
            } else {
                FlowLine line;
                line.paragraph.top = top;
                line.paragraph.left = x;
                line.paragraph.lineHeight = lineHeight;
                line.paragraph.lines = lines;
                line.paragraph.style = style;
                line.right = x + widestLine(text, style).first;
                line.paragraph.text = std::move(text);
                flow.push_back(std::move(line));
            }
        }
    }

    placed.bands = arrangeInColumns(std::move(flow), placed.width);
    for (FlowBand &band : placed.bands) {
        for (FlowColumn &column : band.columns) {
            for (FlowParagraph &p : column.paragraphs) {
                fitWithin(p.text, p.style, column.right - p.left - kLineEndSlack);
            }
        }
    }
    return placed;
}

}  // namespace docmint
