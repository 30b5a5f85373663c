#include "writer/page_arrangement.h"

#include "writer/flow_columns.h"
#include "writer/font_widths.h"
#include "writer/page_units.h"
#include "writer/record_measure.h"

#include "config/output_units.h"
#include "interchange/page_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>

namespace docmint {

namespace {

// The line height of a text box of one line: word processors put its baseline 4/5 of the exact
// line height below the box's top, so that this share of the font size puts it at the face's
// ascent.
constexpr double kBoxLineShare = 0.94 * 5 / kBaselineFifths;
// The distance of the lines of a text box when nothing tells it: single spacing of the document's
// faces (their ascent, descent and line gap).
constexpr double kSingleSpacing = 1.149;
// The distance of merged lines, told by the blocks below them, is believed within these shares of
// the font size.
constexpr double kMinLineShare = 1.0;
constexpr double kMaxLineShare = 2.0;
// Blocks of one font size whose line distances are compared, at most, per size.
constexpr size_t kMaxPitchSamples = 256;
// The line distance that the slopes between blocks tell is believed when at least this many of
// them, and more than half, lie within this share of their median.
constexpr size_t kMinAgreeingSlopes = 3;
constexpr double kSlopeAgreement = 0.03;
// The layout adds this many pixels to a block's width.
constexpr double kWidthSlackPixels = 10;
// A glyph's advance reaches the layout truncated to whole pixels: half a pixel each is lost, on
// average, for text in a face of unknown widths.
constexpr double kLostPerGlyphPixels = 0.5;
// Character spacing that fits a line to its width stays within these shares of the font size
// (percent): beyond them the width the records give is no measure of the line. Letters set
// further apart than a little read as separate words.
constexpr int64_t kMaxFitPercent = 15;
constexpr int64_t kMaxSpreadPercent = 4;
// Word spaces take what is left over, up to this share of the font size (percent).
constexpr int64_t kMaxSpaceSpreadPercent = 100;
// Where the lines' extents tell that the word gaps were narrower than the document's spaces (a
// justified line shrunk), the spaces are condensed by at most this share of the font size
// (percent): about half a space.
constexpr int64_t kMaxSpaceCondensePercent = 15;
// A text box whose lines are fitted to their widths is this share of its widest line wider
// (1/25: 4 percent).
constexpr int64_t kFittedRoomDivisor = 25;
// A line that would wrap is condensed down to this share of the font size (percent) at most.
constexpr int64_t kMaxCondensePercent = 30;
// Room left at a line's end for a word processor's rounding (twips).
constexpr int64_t kLineEndSlack = 40;
// Room the flowing text leaves at the page's bottom (twips): the paragraph that may end the page,
// and a point for a word processor's rounding of the lines above it.
constexpr int64_t kPageEndReserve = kAnchorTwips + 20;
// The size of a page that was never laid out, in output units: what a page head without a usable
// size is taken as.
constexpr int32_t kDefaultPageWidth = 2480;
constexpr int32_t kDefaultPageHeight = 3508;

// Text in the widths of the families it names is taken as set in the faces' metrics when it comes
// out within this share of the faces' width (percent).
constexpr int64_t kFaceMetricsPercent = 1;
// Fewer letters a word than this on average: the spaces are no word gaps.
constexpr int64_t kMinWordLetters = 3;
// Milli-em per em.
constexpr int64_t kMilli = 1000;

int64_t fontTwips(const TextStyle &style) { return style.halfPoints * 10; }

// The widths of the family `style` names, in its bold and italic, where `families` has them.
const FaceWidths *familyWidthsOf(const TextStyle &style, std::span<const FaceWidths> families) {
    if (style.family.empty()) return nullptr;
    return findFaceWidths(families, style.family,
                          (style.bold ? kRunBold : 0) | (style.italic ? kRunItalic : 0));
}

// The advance of `c` in thousandths of an em as the document sets it: in the widths of `family`
// where they give it, else in the face's.
int64_t documentAdvance(char16_t c, const TextStyle &style, const FaceWidths *family) {
    if (family != nullptr) {
        if (const int advance = family->advance(c); advance >= 0) return advance;
    }
    return advanceMilliEm(c, style.face, style.bold, style.italic);
}

// The width of each line of `text` (twips) as the document sets it, spacing aside: each character
// at its span's size, in the widths of the span's family where `families` has them (the family
// installed, or one of its metrics), else in its face's. Without spans, the whole text in `style`.
std::vector<int64_t> lineWidths(std::u16string_view text, const TextStyle &style,
                                const std::vector<StyledSpan> &spans,
                                std::span<const FaceWidths> families) {
    std::vector<int64_t> widths;
    int64_t line = 0;  // thousandths of a twip
    forEachSpan(text, spans, style, 0, text.size(),
                [&](std::u16string_view piece, const TextStyle &at) {
                    const FaceWidths *family = familyWidthsOf(at, families);
                    const int64_t twips = fontTwips(at);
                    for (char16_t c : piece) {
                        if (c == u'\n') {
                            widths.push_back(line / kMilli);
                            line = 0;
                        } else {
                            line += documentAdvance(c, at, family) * twips;
                        }
                    }
                });
    widths.push_back(line / kMilli);
    return widths;
}

// The widest line of `text` at `style`'s spacing, of the lines' `widths`, and the characters it
// has.
std::pair<int64_t, int64_t> widestLine(std::u16string_view text, const TextStyle &style,
                                       const std::vector<int64_t> &widths) {
    int64_t widest = 0, widestChars = 0;
    size_t start = 0;
    for (size_t index = 0; start <= text.size(); ++index) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view line = text.substr(start, end - start);
        const int64_t chars = static_cast<int64_t>(line.size());
        const int64_t spaces = std::count(line.begin(), line.end(), u' ');
        const int64_t width = (index < widths.size() ? widths[index] : 0) + style.spacing * chars +
                              style.spaceSpacing * spaces;
        if (width > widest) {
            widest = width;
            widestChars = chars;
        }
        start = end + 1;
    }
    return {widest, widestChars};
}

// Condenses the text so that its widest line fits in `available` twips, within the limit: the
// widened spaces first, then the characters.
void fitWithin(std::u16string_view text, TextStyle &style, const std::vector<int64_t> &widths,
               int64_t available) {
    if (style.spaceSpacing > 0 && widestLine(text, style, widths).first > available)
        style.spaceSpacing = 0;
    auto [widest, chars] = widestLine(text, style, widths);
    if (widest <= available || chars == 0) return;
    const int64_t floor = -fontTwips(style) * kMaxCondensePercent / 100;
    const int64_t over = widest - available;
    style.spacing = std::max(floor, style.spacing - (over + chars - 1) / chars);
}

// fitWithin for text set in runs: every run takes the spacing the fit chose.
void fitRunsWithin(std::u16string_view text, TextStyle &style, std::vector<StyledSpan> &spans,
                   const std::vector<int64_t> &widths, int64_t available) {
    fitWithin(text, style, widths, available);
    for (StyledSpan &span : spans) {
        span.style.spacing = style.spacing;
        span.style.spaceSpacing = style.spaceSpacing;
    }
}

// Fits each line of a text box to the width it had on the PDF's page (`told`, one per line): its
// letters spaced so that they take what the PDF's glyphs took, its spaces so that the line ends
// where the PDF's did. `widths` are the lines' widths as the document sets them, spacing aside,
// `spaceTwips` that of one space. Each line's part of the text gets spans of its own with its
// spacing (the runs' spans are cut at the lines' starts). The widest line as set, or nothing (and
// nothing changed) when `told` does not have one width for each line.
std::optional<int64_t> fitLines(std::u16string_view text, const TextStyle &style,
                                std::vector<StyledSpan> &spans, const std::vector<int64_t> &widths,
                                int64_t spaceTwips, std::span<const LineWidth> told,
                                const PageUnits &units) {
    const auto lines = static_cast<size_t>(1 + std::count(text.begin(), text.end(), u'\n'));
    if (told.size() != lines || widths.size() != lines) return std::nullopt;
    const std::vector<StyledSpan> source =
        spans.empty() ? std::vector<StyledSpan>{{0, style}} : std::move(spans);
    spans.clear();
    const int64_t font = fontTwips(style);
    int64_t widest = 0;
    size_t next = 0;  // the first span of `source` that starts after the line's start
    size_t start = 0;
    for (size_t k = 0; k < lines; ++k) {
        const size_t end = std::min(text.find(u'\n', start), text.size());
        const std::u16string_view line = text.substr(start, end - start);
        const auto chars = static_cast<int64_t>(line.size());
        const int64_t gaps = std::count(line.begin(), line.end(), u' ');
        const int64_t letters = chars - gaps;
        const int64_t extent = units.twips(told[k].extent / 1000.0);
        const int64_t inked = units.twips(told[k].glyphs / 1000.0);
        int64_t spacing = 0, spaceSpacing = 0;
        if (letters > 0) {
            // Letters take what the PDF's glyphs took; a line without word gaps takes it all.
            const int64_t wanted =
                gaps > 0 ? inked - (widths[k] - gaps * spaceTwips) : extent - widths[k];
            spacing = std::clamp(wanted / letters, -font * kMaxFitPercent / 100,
                                 font * kMaxSpreadPercent / 100);
        }
        if (gaps > 0) {
            // A space is never set narrower than it is (word processors keep a space's width
            // where its spacing would condense it): gaps narrower than spaces condense the
            // letters instead.
            if (extent - widths[k] - spacing * letters < 0)
                spacing = std::clamp((extent - widths[k]) / letters, -font * kMaxFitPercent / 100,
                                     font * kMaxSpreadPercent / 100);
            const int64_t left = extent - widths[k] - spacing * chars;
            spaceSpacing = std::clamp(left / gaps, -spacing, font * kMaxSpaceSpreadPercent / 100);
        }
        widest = std::max(widest, widths[k] + spacing * chars + spaceSpacing * gaps);
        while (next < source.size() && source[next].start <= start) ++next;
        auto put = [&](size_t at, TextStyle piece) {
            piece.spacing = spacing;
            piece.spaceSpacing = spaceSpacing;
            spans.push_back({at, std::move(piece)});
        };
        put(start, source[next > 0 ? next - 1 : 0].style);
        for (; next < source.size() && source[next].start <= end; ++next)
            put(source[next].start, source[next].style);
        start = end + 1;
    }
    spans.front().start = 0;
    return widest;
}

RecordPlace placeOf(const TextRecord &t, std::u16string_view text, double scale) {
    RecordPlace p;
    p.em = layoutEmOf(text, t.height, scale);
    p.lines = 1 + std::count(text.begin(), text.end(), u'\n');
    // Half a unit undoes the truncation on average.
    p.baseline = (t.y + 0.5) / scale + kBlockTopEms * p.em;
    p.left = t.x / scale;
    // The width adds up the advances of all lines: each has about its share.
    p.right = p.left + std::max(t.width / scale - kWidthSlackPixels, 0.0) / p.lines;
    if (p.lines > 1 && t.linePitch > 0) p.pitchUnits = t.linePitch / 1000.0;
    return p;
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
    std::vector<RecordPlace> boxes;
    surveyed_.clear();
    for (const PageItem &item : page.items) {
        const auto *t = std::get_if<TextRecord>(&item);
        if (t == nullptr) continue;
        const std::u16string text = decode_(t->text);
        const std::u16string_view glyphs = withoutLead(text);
        const RecordFits fits = fitRecord(glyphs, *t, scale_);
        if (drafting_)
            surveyed_.push_back(fits);
        else
            log_.append(*t, glyphs, fits);
        const RecordMeasure m = measureFrom(fits, Face::Sans);
        if (m.faceTold)
            faceVotes_[static_cast<size_t>(m.face)] += static_cast<int64_t>(glyphs.size());
        if ((t->flags & kFlagTextBox) != 0 && !glyphs.empty())
            boxes.push_back(placeOf(*t, glyphs, scale_));
    }
    // Each box with the distance to the nearest box below it of the same size that shares some of
    // its width: its lines and the gap after them.
    for (const RecordPlace &box : boxes) {
        if (box.em <= 0) continue;
        double next = 0;
        for (const RecordPlace &other : boxes) {
            if (other.em != box.em || other.left >= box.right || other.right <= box.left) continue;
            const double distance = other.baseline - box.baseline;
            if (distance >= box.lines * kMinLineShare * box.em && (next == 0 || distance < next))
                next = distance;
        }
        std::vector<PitchSample> &samples = pitchSamples_[box.em];
        if (next > 0 && samples.size() < kMaxPitchSamples) {
            samples.push_back({box.lines, next});
            pitches_.erase(box.em);  // worked out again from the samples now
        }
    }
}

LinePitch PageArranger::linePitch(int32_t em) const {
    const auto note = [&](LinePitch pitch) {
        if (noted_ != nullptr) noted_->pitches.emplace_back(em, pitch);
        return pitch;
    };
    if (auto known = pitches_.find(em); known != pitches_.end()) return note(known->second);
    // Blocks of one size are set at one line distance with one gap after them: the distance to
    // the next block is lines x pitch + gap, the gap never negative. So no block's distance over
    // its lines falls below the pitch, and between two blocks of different line counts the slope
    // tells it; the median of the slopes holds where most of them agree, against the blocks that a
    // heading or another gap follows.
    LinePitch pitch;
    std::vector<double> slopes;
    auto found = pitchSamples_.find(em);
    if (found != pitchSamples_.end()) {
        const std::vector<PitchSample> &samples = found->second;
        for (size_t a = 0; a < samples.size(); ++a) {
            const double share = samples[a].distance / static_cast<double>(samples[a].lines);
            if (pitch.atMost == 0 || share < pitch.atMost) pitch.atMost = share;
            for (size_t b = a + 1; b < samples.size(); ++b) {
                if (samples[a].lines == samples[b].lines) continue;
                const double slope = (samples[a].distance - samples[b].distance) /
                                     static_cast<double>(samples[a].lines - samples[b].lines);
                if (slope >= kMinLineShare * em && slope <= kMaxLineShare * em)
                    slopes.push_back(slope);
            }
        }
    }
    if (slopes.size() >= kMinAgreeingSlopes) {
        std::sort(slopes.begin(), slopes.end());
        const double median = slopes[slopes.size() / 2];
        const auto agreeing = std::count_if(slopes.begin(), slopes.end(), [&](double slope) {
            return std::abs(slope - median) <= kSlopeAgreement * median;
        });
        if (static_cast<size_t>(agreeing) >= kMinAgreeingSlopes &&
            2 * static_cast<size_t>(agreeing) > slopes.size())
            pitch.told = median;
    }
    pitches_[em] = pitch;
    return note(pitch);
}

bool PageArranger::holds(const Assumptions &assumed) const {
    if (assumed.fallback && *assumed.fallback != prevailingFace()) return false;
    if (assumed.textBoxes && *assumed.textBoxes != options_.textBoxes) return false;
    for (const auto &[em, pitch] : assumed.pitches) {
        const LinePitch now = linePitch(em);
        if (now.told != pitch.told || now.atMost != pitch.atMost) return false;
    }
    return true;
}

Face PageArranger::prevailingFace() const {
    size_t best = 0;
    for (size_t k = 1; k < std::size(kFaces); ++k)
        if (faceVotes_[k] > faceVotes_[best]) best = k;
    return kFaces[best];
}

double PageArranger::boxLineUnits(const std::vector<RecordPlace> &places, size_t box,
                                  double fontUnits) const {
    const RecordPlace &place = places[box];
    if (place.lines < 2) return kBoxLineShare * fontUnits;
    if (place.pitchUnits > 0) return place.pitchUnits;  // where the PDF set its lines
    const LinePitch known = linePitch(place.em);
    double pitch = known.told > 0 ? known.told : kSingleSpacing * fontUnits / scale_;
    if (known.atMost > 0) pitch = std::min(pitch, known.atMost);
    // The lines never run into the nearest block below that shares some of the box's width.
    double next = 0;
    for (size_t k = 0; k < places.size(); ++k) {
        const RecordPlace &other = places[k];
        if (k == box || other.left >= place.right || other.right <= place.left) continue;
        const double distance = other.baseline - place.baseline;
        if (distance >= place.lines * kMinLineShare * place.em && (next == 0 || distance < next))
            next = distance;
    }
    if (next > 0) pitch = std::min(pitch, next / static_cast<double>(place.lines));
    return pitch * scale_;
}

PageArranger::PageArranger(ArrangeOptions options, TextDecoder decode)
    : options_(options),
      scale_(std::clamp(options.zoom, kMinZoom, kMaxZoom) / kZoomDivisor),
      decode_(std::move(decode)) {}

PageArranger::PreparedText PageArranger::prepareWith(const DocumentPage &page,
                                                     const std::vector<RecordFits> *kept) const {
    PreparedText prepared;
    const Face fallback = prevailingFace();
    size_t record = 0;
    for (const PageItem &item : page.items) {
        if (const auto *t = std::get_if<TextRecord>(&item)) {
            std::u16string text(withoutLead(decode_(t->text)));
            prepared.places.push_back(placeOf(*t, text, scale_));
            // The face whose widths give the record's width, and the text's size between whole
            // pixels; the document's prevailing face where the text is too short to tell or its
            // widths match no face. The survey fitted every record in this order and kept the
            // fits: they are taken where they are there.
            std::optional<RecordFits> fits;
            if (kept == nullptr)
                fits = log_.next(*t, text);
            else if (record < kept->size())
                fits = (*kept)[record];
            ++record;
            RecordMeasure measure;
            if (!text.empty()) {
                measure = measureFrom(fits ? *fits : fitRecord(text, *t, scale_), fallback);
                if (noted_ != nullptr && !measure.faceTold) noted_->fallback = fallback;
            }
            prepared.measures.push_back(measure);
            prepared.texts.push_back(std::move(text));
        }
    }
    return prepared;
}

bool PageArranger::textBoxesOn(const DocumentPage &page) const {
    // Whether the layout made the page taller for flowing text: what the page's first text record
    // says, else what the writer was told.
    for (const PageItem &item : page.items) {
        if (const auto *t = std::get_if<TextRecord>(&item)) return (t->flags & kFlagTextBox) != 0;
    }
    if (noted_ != nullptr) noted_->textBoxes = options_.textBoxes;
    return options_.textBoxes;
}

PageUnits PageArranger::paper(const PageHead &head, bool textBoxes, PlacedPage &placed) {
    const double widthUnits = head.width > 0 ? head.width : kDefaultPageWidth;
    double heightUnits = head.height > 0 ? head.height : kDefaultPageHeight;
    if (!textBoxes && head.height > 0) heightUnits /= kFlowingPageStretch;
    PageUnits units;
    const double largest = std::max(widthUnits, heightUnits) * kTwipsPerUnit;
    if (largest > kMaxPageTwips) units.shrink = kMaxPageTwips / largest;
    placed.width = std::max(units.twips(widthUnits), kMinPageTwips);
    placed.height = std::max(units.twips(heightUnits), kMinPageTwips);
    placed.landscape = placed.width > placed.height;
    return units;
}

LineShape PageArranger::lineShape(const LineRecord &l, const PageUnits &units) {
    LineShape line;
    line.x0 = units.twips(l.x);
    line.y0 = units.twips(l.y);
    line.x1 = units.twips(static_cast<double>(l.x) + l.dx);
    line.y1 = units.twips(static_cast<double>(l.y) + l.dy);
    line.width = std::max<int64_t>(units.twips(l.penWidth), 1);
    line.colour = l.color & 0x00FFFFFF;
    line.dash = l.penStyle;
    return line;
}

TextStyle PageArranger::fittedStyle(const TextRecord &t, std::u16string_view text,
                                    const RecordMeasure &m, double fontUnits,
                                    const PageUnits &units) const {
    TextStyle style;
    style.face = m.face;
    style.halfPoints = units.halfPoints(fontUnits);
    style.bold = (t.flags & kFlagBold) != 0;
    style.italic = (t.flags & kFlagItalic) != 0;
    style.colour = t.color & 0x00FFFFFF;
    fitSpacing(t, text, m, lineWidths(text, style, {}, {}), 0, false, units, style);
    return style;
}

void PageArranger::fitSpacing(const TextRecord &t, std::u16string_view text, const RecordMeasure &m,
                              const std::vector<int64_t> &widths, int64_t spaceTwips,
                              bool ownWidths, const PageUnits &units, TextStyle &style) const {
    style.spacing = 0;
    style.spaceSpacing = 0;
    const int64_t lines = 1 + std::count(text.begin(), text.end(), u'\n');
    // The width the glyphs had on the PDF's page, and the spacing that gives it. Where the face's
    // widths match the record's, what its truncated advances leave over is the character spacing
    // the PDF had; else half a pixel a glyph is taken as lost.
    const int64_t glyphs = static_cast<int64_t>(text.size()) - (lines - 1);
    double extentUnits = t.width + (kLostPerGlyphPixels * glyphs - kWidthSlackPixels) * scale_;
    // Text in a family of widths of its own matches a face's widths only by chance, at a size a
    // little off.
    const bool faceMatched = m.widthMatched && !ownWidths;
    if (faceMatched) {
        const double exact =
            static_cast<double>(textWidthMilliEm(text, m.face, (t.flags & kFlagBold) != 0,
                                                 (t.flags & kFlagItalic) != 0)) *
            m.fontEm / kMilli;
        extentUnits = (exact + m.leftOver) * scale_;
    }
    // Where the layout told each line's extent, the lines were exactly that wide, and their glyphs'
    // advances add up to what they tell, unrounded. Flowing lines only: a text box's lines keep
    // the fit from the record's width, which its width and line distance are made for.
    std::optional<int64_t> drawn;
    if ((t.flags & kFlagTextBox) == 0 && !t.lineExtents.empty() &&
        t.lineExtents.size() == static_cast<size_t>(lines)) {
        double drawnUnits = 0, advanceUnits = 0;
        for (const LineExtent &line : t.lineExtents) {
            drawnUnits += static_cast<double>(line.right - line.left) / kMilli;
            advanceUnits += static_cast<double>(line.advances) / kMilli;
        }
        drawn = units.twips(drawnUnits);
        extentUnits = advanceUnits;
    }
    int64_t natural = 0;
    for (int64_t width : widths) natural += width;
    int64_t extent = units.twips(extentUnits);
    // The record's width holds the advances of the glyphs the PDF drew. Where it drew no word
    // spaces (TeX leaves gaps), the width comes closer to the letters alone, and the gaps are
    // taken as the family's spaces. Spaces between single letters are glyphs set apart that the
    // layout joined (character spacing 0), whose gaps are nothing.
    const int64_t spaceCount = std::count(text.begin(), text.end(), u' ');
    if (ownWidths && spaceCount > 0 && spaceCount * kMinWordLetters < glyphs - spaceCount &&
        std::abs(extent - (natural - spaceTwips)) < std::abs(extent - natural))
        extent += spaceTwips;
    if (glyphs > 0 && extentUnits > 0) {
        const int64_t extra = (drawn && spaceCount == 0 ? *drawn : extent) - natural;
        style.spacing = std::clamp(extra / glyphs, -fontTwips(style) * kMaxFitPercent / 100,
                                   fontTwips(style) * kMaxSpreadPercent / 100);
        // What letters spread a little further cannot take goes to the word spaces: the words
        // start where they did, and no word falls apart. The lines' extents tell the word gaps
        // themselves, which a justified line stretches or shrinks: the spaces take what the
        // letters leave of them, wider or narrower.
        if (spaceCount > 0) {
            const int64_t left = (drawn ? *drawn - natural : extra) - style.spacing * glyphs;
            const int64_t narrowest =
                drawn ? -fontTwips(style) * kMaxSpaceCondensePercent / 100 : 1;
            if (left / spaceCount >= narrowest) {
                style.spaceSpacing =
                    std::min(left / spaceCount, fontTwips(style) * kMaxSpaceSpreadPercent / 100);
            } else if (drawn) {
                style.spaceSpacing = narrowest;
            }
        }
    }
}

std::vector<StyledSpan> PageArranger::spansOf(const TextRecord &t,
                                              const std::vector<StyleRun> &runs,
                                              size_t preparedLength, const TextStyle &style,
                                              const PageUnits &units) const {
    const size_t whole = decode_(t.text).size();
    const size_t lead = whole - std::min(whole, preparedLength);
    std::vector<StyledSpan> spans;
    spans.reserve(runs.size());
    size_t at = 0;  // decoded units before the run
    for (size_t k = 0; k < runs.size(); ++k) {
        const StyleRun &run = runs[k];
        if (k > 0) {
            const size_t from = runs[k - 1].start;
            at += decode_(std::string_view(t.text).substr(from, run.start - from)).size();
        }
        StyledSpan span;
        span.start = at > lead ? at - lead : 0;
        span.style = style;
        span.style.family = run.family;
        span.style.bold = (run.style & kRunBold) != 0;
        span.style.italic = (run.style & kRunItalic) != 0;
        span.style.colour = run.color & 0x00FFFFFF;
        span.style.underline = (run.style & kRunUnderline) != 0;
        span.style.strike = (run.style & kRunStrike) != 0;
        span.style.script = (run.style & kRunSuperscript) != 0 ? Script::Super
                            : (run.style & kRunSubscript) != 0 ? Script::Sub
                                                               : Script::None;
        if (run.size > 0) span.style.halfPoints = units.halfPoints(run.size / kRunSizeScale);
        span.style.scriptOffset = scriptOffset(span.style.script, span.style.halfPoints);
        span.style.linkPage = run.linkPage;
        span.style.linkUri = run.linkUri;
        // A span the lead swallowed whole gives way to the one after it.
        if (!spans.empty() && spans.back().start == span.start) spans.pop_back();
        spans.push_back(std::move(span));
    }
    if (!spans.empty()) spans.front().start = 0;
    return spans;
}

int64_t PageArranger::textLeft(const TextRecord &t, const RecordMeasure &m,
                               const PageUnits &units) const {
    return units.twips(t.x + 0.5 - (m.layoutEm / kBlockLeftInsetDivisor) * scale_);
}

void PageArranger::placeText(const TextRecord &t, std::u16string text,
                             const std::vector<RecordPlace> &places, size_t index,
                             const RecordMeasure &m, const std::vector<StyleRun> *runs,
                             std::span<const FaceWidths> families, const PageUnits &units,
                             PlacedPage &placed, std::vector<FlowLine> &flow) const {
    const RecordPlace &place = places[index];
    double fontUnits = m.layoutEm > 0 ? m.fontEm * scale_ : t.height;
    // The runs carry the size the PDF set, which the widths only estimate; that of the line, not of
    // a super- or subscript.
    if (runs != nullptr) {
        const auto onLine = std::find_if(runs->begin(), runs->end(), [](const StyleRun &run) {
            return (run.style & (kRunSuperscript | kRunSubscript)) == 0;
        });
        const StyleRun &first = onLine != runs->end() ? *onLine : runs->front();
        if (first.size > 0) fontUnits = first.size / kRunSizeScale;
    }
    TextStyle style = fittedStyle(t, text, m, fontUnits, units);
    std::vector<StyledSpan> spans;
    if (runs != nullptr) {
        spans = spansOf(t, *runs, text.size(), style, units);
        if (!spans.empty()) style = spans.front().style;
    }
    // The runs are set in their own sizes and styles, and in the widths of the families they name
    // where the machine has them: the spacing fits those to the width the PDF had.
    std::vector<int64_t> widths = lineWidths(text, style, spans, families);
    if (!spans.empty()) {
        // Families made to the faces' metrics (Liberation's, URW's) set the text as wide as the
        // faces do; a face whose widths gave the record's is then the PDF's own.
        int64_t own = 0, faces = 0;
        for (int64_t width : widths) own += width;
        for (int64_t width : lineWidths(text, style, spans, {})) faces += width;
        const bool ownWidths = std::abs(own - faces) * 100 > own * kFaceMetricsPercent;
        const int64_t spaceTwips =
            lineWidths(std::u16string(std::count(text.begin(), text.end(), u' '), u' '), style, {},
                       families)
                .front();
        fitSpacing(t, text, m, widths, spaceTwips, ownWidths, units, style);
    }
    const int64_t lineHeight = std::max<int64_t>(units.twips(fontUnits), 1);
    const double baseline = place.baseline * scale_;
    const int64_t x = std::max<int64_t>(textLeft(t, m, units), 0);
    if (t.flags & kFlagTextBox) {
        TextBoxShape box;
        box.left = x;
        // The first baseline lies 4/5 of the exact line height below the box's top.
        box.lineHeight = std::max<int64_t>(units.twips(boxLineUnits(places, index, fontUnits)), 1);
        box.top = units.twips(baseline) - box.lineHeight * kBaselineFifths / 5;
        box.height = box.lineHeight * place.lines;
        // Each line as wide as the PDF had it where the layout tells the lines' widths; else the
        // box ends at the page's right edge, its text condensed to fit in it.
        const std::optional<int64_t> fitted =
            fitLines(text, style, spans, widths, lineWidths(u" ", style, {}, families).front(),
                     t.lineWidths, units);
        if (!fitted) fitRunsWithin(text, style, spans, widths, placed.width - x - kLineEndSlack);
        // The widths the writer reckons with are the faces' or the families' as this machine has
        // them: a little room keeps a line that a word processor sets a little wider from
        // wrapping.
        const int64_t widest =
            fitted ? *fitted + *fitted / kFittedRoomDivisor : widestLine(text, style, widths).first;
        box.width = std::min(widest + kLineEndSlack, placed.width - x);
        box.style = style;
        box.text = std::move(text);
        box.spans = std::move(spans);
        placed.textBoxes.push_back(std::move(box));
        return;
    }
    FlowLine line;
    line.paragraph.top = units.twips(baseline) - lineHeight * kBaselineFifths / 5;
    line.paragraph.left = x;
    line.paragraph.lineHeight = lineHeight;
    line.paragraph.lines = place.lines;
    line.paragraph.style = style;
    line.right = x + widestLine(text, style, widths).first;
    line.paragraph.text = std::move(text);
    line.paragraph.spans = std::move(spans);
    line.paragraph.lineWidths = std::move(widths);
    flow.push_back(std::move(line));
}

std::vector<FlowBand> PageArranger::columns(std::vector<FlowLine> flow, int64_t pageWidth) {
    std::vector<FlowBand> bands = arrangeInColumns(std::move(flow), pageWidth);
    for (FlowBand &band : bands) {
        for (FlowColumn &column : band.columns) {
            for (FlowParagraph &p : column.paragraphs) {
                fitRunsWithin(p.text, p.style, p.spans, p.lineWidths,
                              column.right - p.left - kLineEndSlack);
            }
        }
    }
    return bands;
}

int32_t TableShape::cellAt(size_t row, size_t column) const {
    for (size_t k = 0; k < cells.size(); ++k) {
        const CellShape &c = cells[k];
        if (row >= static_cast<size_t>(c.row) && row < static_cast<size_t>(c.row + c.rowSpan) &&
            column >= static_cast<size_t>(c.column) &&
            column < static_cast<size_t>(c.column + c.columnSpan))
            return static_cast<int32_t>(k);
    }
    return -1;
}

struct PageArranger::OpenTable {
    TableShape shape;
    std::vector<size_t> wanted;                   // each cell's text records
    size_t cell = 0;                              // the cell the next text record goes to
    size_t inCell = 0;                            // text records that cell has taken
    std::vector<std::vector<TableAlign>> aligns;  // of each cell's text records
    size_t left = 0;                              // text records still to come
    bool textBoxes = false;                       // its text was laid out in text boxes
    std::vector<bool> padded;                     // each cell's left padding is its text's
};

PageArranger::OpenTable PageArranger::openTable(const TableRecord &record,
                                                const PageUnits &units) const {
    OpenTable table;
    for (int32_t edge : record.columnEdges) table.shape.columnEdges.push_back(units.twips(edge));
    for (int32_t edge : record.rowEdges) table.shape.rowEdges.push_back(units.twips(edge));
    const auto border = [&](const CellBorder &b) {
        return CellBorderShape{b.width > 0 ? std::max<int64_t>(units.twips(b.width), 1) : 0,
                               b.color & 0x00FFFFFF};
    };
    for (const TableCell &c : record.cells) {
        CellShape cell;
        cell.row = c.row;
        cell.column = c.column;
        cell.rowSpan = c.rowSpan;
        cell.columnSpan = c.columnSpan;
        cell.shading = c.shading;
        cell.top = border(c.top);
        cell.left = border(c.left);
        cell.bottom = border(c.bottom);
        cell.right = border(c.right);
        table.shape.cells.push_back(std::move(cell));
        table.wanted.push_back(c.paragraphs.size());
        table.aligns.push_back(c.paragraphs);
    }
    table.padded.assign(table.shape.cells.size(), false);
    table.left = record.paragraphCount();
    while (table.cell < table.wanted.size() && table.wanted[table.cell] == 0) ++table.cell;
    return table;
}

void PageArranger::takeIntoTable(OpenTable &table, const TextRecord &t, std::u16string text,
                                 const RecordPlace &place, const RecordMeasure &m,
                                 const std::vector<StyleRun> *runs, const PageUnits &units) const {
    --table.left;
    if (table.cell >= table.shape.cells.size()) return;
    CellShape &cell = table.shape.cells[table.cell];
    if (!text.empty()) {
        double fontUnits = m.layoutEm > 0 ? m.fontEm * scale_ : t.height;
        // The runs carry the size the PDF set, which the widths only estimate.
        if (runs != nullptr && runs->front().size > 0)
            fontUnits = runs->front().size / kRunSizeScale;
        CellParagraph paragraph;
        paragraph.style = fittedStyle(t, text, m, fontUnits, units);
        if (runs != nullptr) {
            paragraph.spans = spansOf(t, *runs, text.size(), paragraph.style, units);
            if (!paragraph.spans.empty()) paragraph.style = paragraph.spans.front().style;
        }
        // A cell's words are not spread to a justified line's width: widened spaces would only
        // make a word processor that sets the text a little wider wrap the cell.
        paragraph.style.spaceSpacing = std::min<int64_t>(paragraph.style.spaceSpacing, 0);
        paragraph.lineHeight = std::max<int64_t>(units.twips(fontUnits), 1);
        paragraph.align = table.aligns[table.cell][table.inCell];
        const std::vector<int64_t> &edges = table.shape.columnEdges;
        const int64_t cellLeft = edges[static_cast<size_t>(cell.column)];
        const int64_t cellRight = edges[static_cast<size_t>(cell.column + cell.columnSpan)];
        const std::vector<int64_t> widths = lineWidths(text, paragraph.style, paragraph.spans, {});
        // The cell's text where the PDF has it: its first line's top (the first baseline lies
        // 4/5 of the exact line height below it) and the side it is set against, as far from
        // the cell's rules as there. A side the text does not tell keeps the usual padding.
        const int64_t start = textLeft(t, m, units);
        const int64_t textWidth = widestLine(text, paragraph.style, widths).first;
        if (cell.paragraphs.empty())
            cell.padTop = std::max<int64_t>(units.twips(place.baseline * scale_) -
                                                paragraph.lineHeight * kBaselineFifths / 5 -
                                                table.shape.rowEdges[static_cast<size_t>(cell.row)],
                                            0);
        const int64_t room = std::max<int64_t>(cellRight - cellLeft - textWidth, 0);
        if (paragraph.align == TableAlign::Left) {
            const int64_t pad = std::clamp<int64_t>(start - cellLeft, 0,
                                                    std::max<int64_t>(room - cell.padRight, 0));
            cell.padLeft = table.padded[table.cell] ? std::min(cell.padLeft, pad) : pad;
            table.padded[table.cell] = true;
        } else if (paragraph.align == TableAlign::Right) {
            cell.padRight = std::clamp<int64_t>(cellRight - (start + textWidth), 0,
                                                std::max<int64_t>(room - cell.padLeft, 0));
        }
        fitRunsWithin(text, paragraph.style, paragraph.spans, widths,
                      cellRight - cellLeft - cell.padLeft - cell.padRight - kLineEndSlack);
        paragraph.text = std::move(text);
        cell.paragraphs.push_back(std::move(paragraph));
        table.textBoxes = table.textBoxes || (t.flags & kFlagTextBox) != 0;
    }
    ++table.inCell;
    while (table.cell < table.wanted.size() && table.inCell >= table.wanted[table.cell]) {
        ++table.cell;
        table.inCell = 0;
    }
}

void PageArranger::placeTable(OpenTable &&table, PlacedPage &placed, std::vector<FlowLine> &flow) {
    TableShape &shape = table.shape;
    // Never past the page's edges: a table wider than the page is narrowed, one that runs past an
    // edge is moved in.
    std::vector<int64_t> &edges = shape.columnEdges;
    if (shape.width() > placed.width && shape.width() > 0) {
        const double factor =
            static_cast<double>(placed.width) / static_cast<double>(shape.width());
        const int64_t left = edges.front();
        for (int64_t &e : edges) e = static_cast<int64_t>((e - left) * factor);
    }
    const int64_t shift =
        std::max<int64_t>(std::min<int64_t>(placed.width - edges.back(), 0), -edges.front());
    for (int64_t &e : edges) e += shift;
    // A cell's text stands as far below its top as in the PDF, as long as it fits in the cell.
    for (CellShape &cell : shape.cells) {
        int64_t content = 0;
        for (const CellParagraph &p : cell.paragraphs)
            content += p.lineHeight * (1 + std::count(p.text.begin(), p.text.end(), u'\n'));
        const int64_t height = shape.rowEdges[static_cast<size_t>(cell.row + cell.rowSpan)] -
                               shape.rowEdges[static_cast<size_t>(cell.row)];
        cell.padTop = std::min(cell.padTop, std::max<int64_t>(height - content, 0));
    }
    shape.positioned = table.textBoxes;
    shape.boxesBefore = placed.textBoxes.size();
    const auto index = static_cast<int32_t>(placed.tables.size());
    if (!shape.positioned) {
        FlowLine line;
        line.paragraph.top = shape.rowEdges.front();
        line.paragraph.left = edges.front();
        line.paragraph.lineHeight = std::max<int64_t>(shape.height(), 1);
        line.paragraph.table = index;
        line.right = edges.back();
        flow.push_back(std::move(line));
    }
    placed.tables.push_back(std::move(shape));
}

PlacedPage PageArranger::arrange(const DocumentPage &page, const PreparedText &prepared) const {
    PlacedPage placed;
    const PageUnits units = paper(page.head, textBoxesOn(page), placed);
    std::vector<FlowLine> flow;
    size_t next = 0;  // the next text record
    std::optional<OpenTable> table;
    auto closeTable = [&] {
        if (table) placeTable(std::move(*table), placed, flow);
        table.reset();
    };
    for (const PageItem &item : page.items) {
        if (const auto *record = std::get_if<TableRecord>(&item)) {
            closeTable();
            table = openTable(*record, units);
            if (table->left == 0) closeTable();
            continue;
        }
        if (table && std::holds_alternative<TextRecord>(item)) {
            const size_t index = next++;
            const std::vector<StyleRun> *runs =
                index < page.runs.size() && !page.runs[index].empty() ? &page.runs[index] : nullptr;
            takeIntoTable(*table, std::get<TextRecord>(item), prepared.texts[index],
                          prepared.places[index], prepared.measures[index], runs, units);
            if (table->left == 0) closeTable();
            continue;
        }
        if (const auto *p = std::get_if<Picture>(&item)) {
            const PictureRecord &r = p->record;
            if (r.width <= 0 || r.height <= 0) continue;
            placed.pictures.push_back(PictureShape{units.twips(r.x), units.twips(r.y),
                                                   units.twips(r.width), units.twips(r.height), p});
        } else if (const auto *l = std::get_if<LineRecord>(&item)) {
            placed.lines.push_back(lineShape(*l, units));
        } else if (const auto *t = std::get_if<TextRecord>(&item)) {
            const size_t index = next++;
            if (prepared.texts[index].empty()) continue;
            const std::vector<StyleRun> *runs =
                index < page.runs.size() && !page.runs[index].empty() ? &page.runs[index] : nullptr;
            const size_t flowed = flow.size();
            placeText(*t, prepared.texts[index], prepared.places, index, prepared.measures[index],
                      runs, page.familyWidths, units, placed, flow);
            if (flow.size() > flowed && index < page.headings.size())
                flow.back().paragraph.heading = static_cast<int32_t>(page.headings[index]);
        }
    }
    closeTable();
    placed.bands = columns(std::move(flow), placed.width);
    fitFlowToPage(placed.bands, placed.height, kPageEndReserve);
    return placed;
}

}  // namespace docmint
