#include "capture/text_collector.h"

#include "capture/run_order_index.h"
#include "config/codepage.h"
#include "model/bytes.h"

#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/TextOutputDev.h>
#include <poppler/UnicodeMap.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace docmint {

namespace {

// Run geometry, all relative to a run's height h = yMax - yMin unless said otherwise.
// A character further right of the run's last unit than this starts a new run.
constexpr double kRunBreakGap = 0.1;
// Run top and bottom around the baseline, in font sizes, when the state has no font.
constexpr double kDefaultAscent = 0.95;
constexpr double kDefaultDescent = 0.35;
// Reading-order keys of a run: its middle and a point low in the run.
constexpr double kInsertMiddle = 0.5;
constexpr double kInsertLow = 0.8;
// Joining: the next run may start up to this much before the run's end (as a negative gap) ...
constexpr double kJoinOverlap = 0.5;
// ... and must start less than one run height after it; a gap above this fraction gets a space.
constexpr double kJoinSpaceGap = 0.1;
// Code units a new run has room for before its arrays grow.
constexpr size_t kRunCapacity = 16;
// A Type 3 font's size is scaled so that its "m" is as wide as a typical 0.6 em.
constexpr double kType3MWidth = 0.6;

// Writing: a unit equal to the one before, whose right edge (in whole pixels) lies less than this
// after the previous one, is the same character drawn twice (overprinted bold) ...
constexpr int kDuplicateDistance = 5;
// ... and a space this close to the previous unit adds nothing.
constexpr int kSpaceDistance = 3;
// Both distances are at most this share of the run's height: an overprint is offset by a small
// part of the glyph, while a doubled letter ("ll", "ff") or a space at text sizes advances by
// fewer than 5 or 3 pixels and must be kept.
constexpr double kSkipShareOfHeight = 0.1;
// A following run whose top lies above this point of the run (0.2 top + 0.8 bottom) is on its line.
constexpr double kSameLineTop = 0.2;
// At most this many empty lines stand for a vertical gap.
constexpr int kMaxGapLines = 5;

bool isHighSurrogate(uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The number of empty lines for a gap of `gap` pixels under a line `height` pixels high: the gap
// in line heights rounded half up, 0 when that is not positive, at most kMaxGapLines.
int gapLines(double gap, double height) {
    const double lines = gap / height + 0.5;
    if (!(lines >= 1)) return 0;  // also for a run of height 0 (not a number)
    return lines >= kMaxGapLines ? kMaxGapLines : static_cast<int>(lines);
}

}  // namespace

TextCollector::TextCollector() : index_(std::make_unique<RunOrderIndex>()) {}

TextCollector::~TextCollector() = default;

void TextCollector::clearPage() {
    spare_.splice(spare_.end(), current_);
    spare_.splice(spare_.end(), runs_);
    lastInserted_ = runs_.end();
    insertBefore_ = runs_.end();
    index_->clear();
    lastBlock_ = lastOffset_ = 0;
    indexStale_ = false;
}

void TextCollector::setFontSize(GfxState *state) {
    if (state == nullptr) return;
    fontSize_ = state->getTransformedFontSize();
    const std::shared_ptr<GfxFont> &font = state->getFont();
    if (!font || font->getType() != fontType3) return;
    auto *font8 = static_cast<Gfx8BitFont *>(font.get());
    char **encoding = font8->getEncoding();
    for (int code = 0; encoding != nullptr && code < 256; ++code) {
        if (encoding[code] != nullptr && std::strcmp(encoding[code], "m") == 0) {
            fontSize_ *= font8->getWidth(static_cast<unsigned char>(code)) / kType3MWidth;
            break;
        }
    }
    const double *matrix = font->getFontMatrix();
    if (matrix[0] != 0) fontSize_ *= std::fabs(matrix[3] / matrix[0]);
}

void TextCollector::beginRun(GfxState *state) {
    if (hasOpenRun()) {
        ++nestLevel_;
        return;
    }
    double x = 0, y = 0;
    if (state != nullptr) state->transform(state->getCurX(), state->getCurY(), &x, &y);
    const std::shared_ptr<GfxFont> *font = state != nullptr ? &state->getFont() : nullptr;
    if (font != nullptr && *font) {
        beginRunAt(y - (*font)->getAscent() * fontSize_, y - (*font)->getDescent() * fontSize_);
    } else {
        beginRunAt(y - kDefaultAscent * fontSize_, y + kDefaultDescent * fontSize_);
    }
}

void TextCollector::beginRunAt(double yMin, double yMax) {
    if (hasOpenRun()) {
        ++nestLevel_;
        return;
    }
    if (spare_.empty()) {
        current_.emplace_back();
    } else {
        current_.splice(current_.end(), spare_, spare_.begin());
    }
    TextRun &run = current();
    run.codes.clear();
    run.rightEdges.clear();
    run.codes.reserve(kRunCapacity);
    run.rightEdges.reserve(kRunCapacity);
    run.xMin = 0;
    run.xMax = 0;
    run.yMin = yMin;
    run.yMax = yMax;
}

void TextCollector::addGlyphs(GfxState *state, double x, double y, double dx, double dy,
                              const uint16_t *units, int count) {
    if (state == nullptr) return;
    double x1 = 0, y1 = 0;
    state->transform(x, y, &x1, &y1);
    // A character shown outside a text-showing operator still gets a run.
    if (!hasOpenRun()) beginRun(state);
    const TextRun &run = current();
    if (!run.codes.empty() && x1 - run.rightEdges.back() > kRunBreakGap * (run.yMax - run.yMin)) {
        endRun();
        beginRun(state);
    }
    if (count <= 0 || units == nullptr) return;
    // The advance without the character spacing, in device pixels, shared by the code units.
    const double spacing = state->getCharSpace() * state->getHorizScaling();
    const double *textMatrix = state->getTextMat();
    double w = 0, h = 0;
    state->transformDelta(dx - spacing * textMatrix[0], dy - spacing * textMatrix[1], &w, &h);
    addUnitsAt(x1, w / count, units, count);
}

void TextCollector::addUnitsAt(double x1, double unitWidth, const uint16_t *units, int count) {
    if (!hasOpenRun()) beginRunAt(0, 0);
    TextRun &run = current();
    for (int i = 0; i < count; ++i) {
        const double x = x1 + i * unitWidth;
        if (run.codes.empty()) run.xMin = x;
        run.codes.push_back(units[i]);
        run.rightEdges.push_back(x + unitWidth);
        run.xMax = x + unitWidth;
    }
}

void TextCollector::endRun() {
    if (nestLevel_ > 0) {
        --nestLevel_;
        return;
    }
    if (!hasOpenRun()) return;
    if (current().codes.empty()) {
        spare_.splice(spare_.end(), current_);
        return;
    }
    insertRun();
}

void TextCollector::insertRun() {
    const TextRun &run = current();
    const double height = run.yMax - run.yMin;
    // The new run goes before a run r when it lies above r's top, or above r's bottom and left
    // of r.
    RunOrderIndex::Query query;
    query.y1 = run.yMin + kInsertMiddle * height;
    query.y2 = run.yMin + kInsertLow * height;
    query.xMax = run.xMax;
    if (indexStale_) {
        index_->rebuild(runs_);
        const auto at = lastInserted_ != runs_.end() ? index_->find(lastInserted_) : std::nullopt;
        lastBlock_ = at ? at->block : 0;
        lastOffset_ = at ? at->offset : 0;
        indexStale_ = false;
    }
    const bool afterLast = lastInserted_ == runs_.end() ||
                           (query.y1 >= lastInserted_->yMin &&
                            (query.y2 >= lastInserted_->yMax || run.xMax >= lastInserted_->xMin));
    const bool beforeNext = insertBefore_ == runs_.end() || query.goesBefore(*insertBefore_);
    // Where the new run goes in the index: just after the run inserted last, or before the first
    // run that it goes before (the end when there is none).
    RunOrderIndex::Position at;
    if (afterLast && beforeNext) {
        at = lastInserted_ == runs_.end()
                 ? index_->end()
                 : RunOrderIndex::after(RunOrderIndex::Position{lastBlock_, lastOffset_});
    } else if (const auto found = index_->findFirst(query)) {
        insertBefore_ = found->first;
        at = found->second;
    } else {
        insertBefore_ = runs_.end();
        at = index_->end();
    }
    lastInserted_ = current_.begin();
    runs_.splice(insertBefore_, current_);
    const RunOrderIndex::Position placed = index_->insert(at, lastInserted_);
    lastBlock_ = placed.block;
    lastOffset_ = placed.offset;
}

void TextCollector::joinRuns() {
    // A run still open at the end of the page (a text operator cut short) keeps its text.
    if (hasOpenRun()) {
        nestLevel_ = 0;
        endRun();
    }
    auto p = runs_.begin();
    while (p != runs_.end()) {
        auto q = std::next(p);
        if (q == runs_.end()) break;
        const double s = p->yMax - p->yMin;
        const double d = q->xMin - p->xMax;
        if (!(q->yMin < p->yMax && -kJoinOverlap * s < d && d < s)) {
            p = q;
            continue;
        }
        if (d > kJoinSpaceGap * s) {
            p->codes.push_back(u' ');
            p->rightEdges.push_back(q->xMin);
        }
        p->codes.insert(p->codes.end(), q->codes.begin(), q->codes.end());
        p->rightEdges.insert(p->rightEdges.end(), q->rightEdges.begin(), q->rightEdges.end());
        p->xMax = std::max(p->xMax, q->xMax);
        p->yMax = std::max(p->yMax, q->yMax);
        // The cursors keep pointing at neighbouring runs of the list.
        if (lastInserted_ == q) lastInserted_ = p;
        if (insertBefore_ == q) insertBefore_ = std::next(q);
        spare_.splice(spare_.end(), runs_, q);
        indexStale_ = true;
    }
}

std::string TextCollector::formatText(std::string_view lineEnd,
                                      CodePageConverter &converter) const {
    std::string out;
    double lineBottom = runs_.empty() ? 0 : runs_.front().yMax;
    for (auto r = runs_.begin(); r != runs_.end(); ++r) {
        const double height = r->yMax - r->yMin;
        const double duplicateDistance =
            std::min<double>(kDuplicateDistance, kSkipShareOfHeight * height);
        const double spaceDistance = std::min<double>(kSpaceDistance, kSkipShareOfHeight * height);
        // Character by character: a surrogate pair is one character, converted whole and compared
        // whole with the character before it.
        const std::vector<uint16_t> &codes = r->codes;
        size_t before = 0, beforeLength = 0;  // the character before (none at first)
        for (size_t i = 0; i < codes.size();) {
            const size_t start = i;
            const size_t length =
                isHighSurrogate(codes[i]) && i + 1 < codes.size() && isLowSurrogate(codes[i + 1])
                    ? 2
                    : 1;
            i += length;
            const size_t previous = before, previousLength = beforeLength;
            before = start;
            beforeLength = length;
            if (previousLength > 0) {
                // Whole pixels, saturated: a far-off run's edges may lie beyond the int range.
                const int64_t distance =
                    int64_t{saturatingTrunc(r->rightEdges[start + length - 1])} -
                    saturatingTrunc(r->rightEdges[previous + previousLength - 1]);
                const bool repeated =
                    length == previousLength &&
                    std::equal(codes.begin() + static_cast<std::ptrdiff_t>(start),
                               codes.begin() + static_cast<std::ptrdiff_t>(i),
                               codes.begin() + static_cast<std::ptrdiff_t>(previous));
                if (repeated && distance < duplicateDistance) continue;
                if (length == 1 && codes[start] == u' ' && distance < spaceDistance) continue;
            }
            const std::u16string units(codes.begin() + static_cast<std::ptrdiff_t>(start),
                                       codes.begin() + static_cast<std::ptrdiff_t>(i));
            out += converter.fromUtf16(units);
        }
        lineBottom = std::max(lineBottom, r->yMax);

        const auto n = std::next(r);
        if (n != runs_.end() && n->yMin < kSameLineTop * r->yMin + (1 - kSameLineTop) * r->yMax &&
            n->xMin >= r->xMax) {
            // n goes on with the same line. Runs of one line stay apart only when joining found
            // them at least a run height apart (table cells, columns): a space keeps their words
            // apart, unless one of them already has one at that end.
            if (n->xMin > r->xMax && r->codes.back() != u' ' && n->codes.front() != u' ')
                out += ' ';
            continue;
        }
        if (n == runs_.end()) break;
        if (n->yMax != r->yMax || n->yMin != r->yMin) out += lineEnd;
        // The next line's top: the smallest top among n and the runs that follow it on its line.
        double top = n->yMin;
        for (auto prev = n, t = std::next(n);
             t != runs_.end() && t->yMin < prev->yMax && t->xMin >= prev->xMax; prev = t++) {
            top = std::min(top, t->yMin);
        }
        for (int k = gapLines(top - lineBottom, r->yMax - r->yMin); k > 0; --k) out += lineEnd;
        lineBottom = n->yMax;
    }
    out += lineEnd;
    out += lineEnd;
    return out;
}

std::string TextCollector::plainText(const std::string &codePage) const {
    if (!globalParams) return {};
    const UnicodeMap *encoding = globalParams->getTextEncoding();
    if (encoding == nullptr) return {};
    // The engine's own line-end convention for text output, in its text encoding.
    std::string lineEnd;
    auto append = [&](Unicode u) {
        char buffer[8];
        int n = encoding->mapUnicode(u, buffer, sizeof buffer);
        lineEnd.append(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    };
    switch (TextOutputDev::defaultEndOfLine()) {
        case eolUnix:
            append(0x0A);
            break;
        case eolDOS:
            append(0x0D);
            append(0x0A);
            break;
        case eolMac:
            append(0x0D);
            break;
    }
    CodePageConverter converter(codePage);
    return formatText(lineEnd, converter);
}

}  // namespace docmint
