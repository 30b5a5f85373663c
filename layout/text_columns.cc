#include "layout/text_columns.h"

#include "layout/layout_constants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace docmint {

using namespace layout;

namespace {

// Beyond every glyph: the open ends of a line's outer free stretches.
constexpr double kFar = std::numeric_limits<double>::max() / 4;

// The ink of one glyph: its horizontal extent and its baseline. An ideograph is a word of its own.
struct Ink {
    double left;
    double right;
    int32_t baseline;
    double fontHeight;
    bool ideograph;
};

// A horizontal stretch: of a line that glyphs cover (with the number of words on it), of one left
// free between them, of a rule.
struct Stretch {
    double left;
    double right;
    int words = 0;
    double width() const { return right - left; }
    bool contains(const Stretch &other) const { return left <= other.left && right >= other.right; }
};

// A horizontal rule of the page: a line segment or a thin filled shape.
struct Rule {
    Stretch extent;
    double y;
};

// Glyphs of one visual line, joined into stretches wherever they stand closer than a gutter.
struct VisualLine {
    int32_t topBaseline;
    int32_t bottomBaseline;
    std::vector<Stretch> inked;  // left to right
    std::vector<Stretch> free;   // between and beside the inked stretches, each a gutter wide
};

// A strip free on lines first..last (indices into the page's visual lines).
struct Candidate {
    Stretch strip;
    size_t first;
    size_t last;
    bool runsOver(size_t line) const { return line >= first && line <= last; }
};

char16_t unitAt(const TextItem &glyph, int32_t k) {
    return static_cast<char16_t>(glyph.chars[2 * k] | glyph.chars[2 * k + 1] << 8);
}

// A glyph that puts no ink on the page.
bool isBlank(const TextItem &glyph) {
    return glyph.chars == nullptr || glyph.charCount <= 0 || isDrawnSpace(glyph);
}

// Scripts written without spaces between words: kana, ideographs, hangul.
bool isIdeograph(const TextItem &glyph) {
    const char16_t unit = unitAt(glyph, 0);
    return (unit >= 0x2E80 && unit <= 0x9FFF) || (unit >= 0xAC00 && unit <= 0xD7AF) ||
           (unit >= 0xF900 && unit <= 0xFAFF);
}

// Every horizontal glyph that puts ink on the page (spaces do not), with a sane extent.
std::vector<Ink> inkOf(const PageObject &page, const GlyphLookup &lookup) {
    std::vector<Ink> ink;
    const int32_t count = page.items != nullptr ? std::max(page.itemCount, 0) : 0;
    ink.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const PageItem *item = page.items[i];
        if (item->kind != ITEM_TEXT || item->text == nullptr) continue;
        const TextItem &glyph = *item->text;
        if (glyph.orientation != 0 || isBlank(glyph)) continue;
        const GlyphSpan span = lookup.spanAt(glyph, i);
        const double right = span.x + std::max(span.advance, 0.0);
        if (!std::isfinite(span.x) || !std::isfinite(right) || !std::isfinite(span.fontHeight) ||
            span.fontHeight <= 0)
            continue;
        ink.push_back({span.x, right, glyph.y, span.fontHeight, isIdeograph(glyph)});
    }
    return ink;
}

// The page's horizontal rules: level line segments and filled shapes at most kRuleHeightEms high.
std::vector<Rule> rulesOf(const PageObject &page, double bodyEm) {
    std::vector<Rule> rules;
    const double thickest = kRuleHeightEms * bodyEm;
    const int32_t count = page.items != nullptr ? std::max(page.itemCount, 0) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const PageItem *item = page.items[i];
        if (item->kind == ITEM_LINE && item->line != nullptr) {
            const LineItem &line = *item->line;
            const double y1 = line.y1, y2 = line.y2;
            if (std::abs(y2 - y1) > thickest) continue;
            rules.push_back(
                {{std::min<double>(line.x1, line.x2), std::max<double>(line.x1, line.x2)},
                 (y1 + y2) / 2});
        } else if (item->kind == ITEM_POLYGON && item->polygon != nullptr &&
                   item->polygon->points != nullptr && item->polygon->pointCount > 0) {
            const PolygonItem &shape = *item->polygon;
            double x0 = kFar, x1 = -kFar, y0 = kFar, y1 = -kFar;
            for (int32_t k = 0; k < shape.pointCount; ++k) {
                x0 = std::min<double>(x0, shape.points[k].x);
                x1 = std::max<double>(x1, shape.points[k].x);
                y0 = std::min<double>(y0, shape.points[k].y);
                y1 = std::max<double>(y1, shape.points[k].y);
            }
            if (y1 - y0 <= thickest) rules.push_back({{x0, x1}, (y0 + y1) / 2});
        }
    }
    return rules;
}

// The em height most glyphs have (the median), or 0 without glyphs.
double bodyEmOf(const std::vector<Ink> &ink) {
    if (ink.empty()) return 0;
    std::vector<double> heights;
    heights.reserve(ink.size());
    for (const Ink &g : ink) heights.push_back(g.fontHeight);
    auto middle = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    return *middle;
}

// Groups the glyphs into visual lines top to bottom and each line into inked and free stretches.
std::vector<VisualLine> visualLines(std::vector<Ink> ink, double bodyEm) {
    // Running text arrives line by line, left to right: mostly in this order already.
    auto lineOrder = [](const Ink &a, const Ink &b) {
        return a.baseline != b.baseline ? a.baseline < b.baseline : a.left < b.left;
    };
    if (!std::is_sorted(ink.begin(), ink.end(), lineOrder))
        std::sort(ink.begin(), ink.end(), lineOrder);
    const double minGutter = kMinGutterEms * bodyEm;
    const int64_t baselineReach = std::max<int64_t>(1, std::llround(kLineBaselineEms * bodyEm));
    std::vector<VisualLine> lines;
    for (size_t start = 0; start < ink.size();) {
        size_t end = start + 1;
        while (end < ink.size() &&
               int64_t{ink[end].baseline} - ink[start].baseline <= baselineReach)
            ++end;
        const auto from = ink.begin() + static_cast<std::ptrdiff_t>(start);
        const auto to = ink.begin() + static_cast<std::ptrdiff_t>(end);
        auto leftOrder = [](const Ink &a, const Ink &b) { return a.left < b.left; };
        if (!std::is_sorted(from, to, leftOrder)) std::sort(from, to, leftOrder);
        VisualLine line{ink[start].baseline, ink[start].baseline, {}, {}};
        for (size_t k = start; k < end; ++k) {
            const Ink &g = ink[k];
            line.topBaseline = std::min(line.topBaseline, g.baseline);
            line.bottomBaseline = std::max(line.bottomBaseline, g.baseline);
            if (line.inked.empty() || g.left - line.inked.back().right >= minGutter) {
                line.inked.push_back({g.left, g.right, 1});
                continue;
            }
            // A new word where the glyph stands apart as the text pass would put a space, or
            // where either glyph is an ideograph.
            Stretch &s = line.inked.back();
            const bool apart = (g.left - s.right) * 100 >
                               static_cast<double>(kSpaceGapPercent) * ink[k - 1].fontHeight;
            if (apart || g.ideograph || ink[k - 1].ideograph) ++s.words;
            s.right = std::max(s.right, g.right);
        }
        double freeFrom = -kFar;
        for (const Stretch &s : line.inked) {
            if (s.left - freeFrom >= minGutter) line.free.push_back({freeFrom, s.left});
            freeFrom = s.right;
        }
        line.free.push_back({freeFrom, kFar});
        lines.push_back(std::move(line));
        start = end;
    }
    return lines;
}

// Runs candidate strips down the lines (step 2 of TextColumns::find); returns every candidate that
// ran over enough lines to be a gutter and lies between glyphs, not beside them all.
std::vector<Candidate> candidateStrips(const std::vector<VisualLine> &lines, double minGutter) {
    std::vector<Candidate> ended;
    auto end = [&](const Candidate &c) {
        const bool margin = c.strip.left <= -kFar || c.strip.right >= kFar;
        if (!margin && c.last - c.first + 1 >= static_cast<size_t>(kMinColumnLines))
            ended.push_back(c);
    };
    std::vector<Candidate> running;
    for (size_t k = 0; k < lines.size(); ++k) {
        std::vector<Candidate> next;
        for (const Candidate &c : running) {
            bool goesOn = false;
            for (const Stretch &f : lines[k].free) {
                const Stretch overlap{std::max(c.strip.left, f.left),
                                      std::min(c.strip.right, f.right)};
                if (overlap.width() < minGutter) continue;
                goesOn = true;
                // Two candidates narrowed to one strip are one: the one that started first.
                auto same = std::find_if(next.begin(), next.end(), [&](const Candidate &o) {
                    return o.strip.left == overlap.left && o.strip.right == overlap.right;
                });
                if (same == next.end())
                    next.push_back({overlap, c.first, k});
                else
                    same->first = std::min(same->first, c.first);
            }
            if (!goesOn) end(c);
        }
        for (const Stretch &f : lines[k].free) {
            const bool overlapped = std::any_of(next.begin(), next.end(), [&](const Candidate &o) {
                return o.strip.left < f.right && o.strip.right > f.left;
            });
            if (!overlapped) next.push_back({f, k, k});
        }
        running = std::move(next);
    }
    for (const Candidate &c : running) end(c);
    return ended;
}

// The width of the text column that these stretches (one per line, nearest to a strip) form, or
// nothing when they are no text column: too few lines, no common left edge, too narrow, too few
// lines that fill it, or too few words on its lines.
std::optional<double> textColumnWidth(const std::vector<Stretch> &side, double bodyEm) {
    const size_t n = side.size();
    if (n < static_cast<size_t>(kMinColumnLines)) return std::nullopt;
    std::vector<double> starts;
    starts.reserve(n);
    double rightmost = -kFar;
    for (const Stretch &s : side) {
        starts.push_back(s.left);
        rightmost = std::max(rightmost, s.right);
    }
    std::sort(starts.begin(), starts.end());
    const double edgeReach = kColumnEdgeEms * bodyEm;
    size_t aligned = 0;
    double edge = starts.front();
    for (size_t lo = 0, hi = 0; lo < n; ++lo) {
        while (hi < n && starts[hi] - starts[lo] <= edgeReach) ++hi;
        if (hi - lo > aligned) {
            aligned = hi - lo;
            edge = starts[lo];
        }
    }
    if (static_cast<double>(aligned) < kAlignedLineShare * static_cast<double>(n))
        return std::nullopt;
    const double width = rightmost - edge;
    if (width < kMinColumnEms * bodyEm) return std::nullopt;
    const auto full = std::count_if(side.begin(), side.end(), [&](const Stretch &s) {
        return s.width() >= kFullLineWidth * width;
    });
    if (static_cast<double>(full) < kFullLineShare * static_cast<double>(n)) return std::nullopt;
    std::vector<int> words;
    words.reserve(n);
    for (const Stretch &s : side) words.push_back(s.words);
    auto middle = words.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(words.begin(), middle, words.end());
    if (*middle < kMinLineWords) return std::nullopt;
    return width;
}

// True when the lines to the right of a candidate start at one edge, as the lines of a column do
// after a gutter. The gap a line's filler leaves between a term and what follows it at the right
// margin (a reference card's) has ragged edges on both sides.
bool startsColumn(const Candidate &c, const std::vector<VisualLine> &lines, double bodyEm) {
    std::vector<double> starts;
    for (size_t k = c.first; k <= c.last; ++k) {
        const VisualLine &line = lines[k];
        auto firstRight = std::find_if(line.inked.begin(), line.inked.end(),
                                       [&](const Stretch &s) { return s.left >= c.strip.right; });
        if (firstRight != line.inked.end()) starts.push_back(firstRight->left);
    }
    if (starts.size() < static_cast<size_t>(kMinColumnLines)) return false;
    std::sort(starts.begin(), starts.end());
    const double edgeReach = kColumnEdgeEms * bodyEm;
    size_t aligned = 0;
    for (size_t lo = 0, hi = 0; lo < starts.size(); ++lo) {
        while (hi < starts.size() && starts[hi] - starts[lo] <= edgeReach) ++hi;
        aligned = std::max(aligned, hi - lo);
    }
    return static_cast<double>(aligned) >= kAlignedLineShare * static_cast<double>(starts.size());
}

// Step 3 of TextColumns::find for one candidate. `edges` tells which candidates start a column;
// the others lie inside one, so the stretches on both sides of them belong to one column's line.
bool isGutter(const Candidate &c, const std::vector<Candidate> &all, const std::vector<bool> &edges,
              const std::vector<VisualLine> &lines, const std::vector<Rule> &rules, double bodyEm) {
    // A rule crossing the strip between its lines: table cells.
    const double top = lines[c.first].topBaseline;
    const double bottom = lines[c.last].bottomBaseline;
    for (const Rule &rule : rules)
        if (rule.y > top && rule.y < bottom && rule.extent.contains(c.strip)) return false;

    // Per line, the inked stretch nearest to the strip on each side; none where the line's free
    // stretch around the strip reaches past another candidate strip on that side, since the
    // stretch beyond stands in a column further off.
    std::vector<Stretch> left, right;
    for (size_t k = c.first; k <= c.last; ++k) {
        const VisualLine &line = lines[k];
        auto around = std::find_if(line.free.begin(), line.free.end(),
                                   [&](const Stretch &f) { return f.contains(c.strip); });
        if (around == line.free.end()) continue;  // cannot happen: the strip is free on its lines
        auto beyond = [&](bool leftSide) {
            return std::any_of(all.begin(), all.end(), [&](const Candidate &o) {
                if (&o == &c || !o.runsOver(k) || !around->contains(o.strip)) return false;
                return leftSide ? o.strip.right <= c.strip.left : o.strip.left >= c.strip.right;
            });
        };
        // Whether the free stretch between two inked ones lies in a strip that starts no column.
        auto inside = [&](double from, double to) {
            return std::any_of(all.begin(), all.end(), [&](const Candidate &o) {
                const size_t n = static_cast<size_t>(&o - all.data());
                return !edges[n] && o.runsOver(k) && o.strip.left >= from && o.strip.right <= to;
            });
        };
        auto firstRight = std::find_if(line.inked.begin(), line.inked.end(),
                                       [&](const Stretch &s) { return s.left >= c.strip.right; });
        if (firstRight != line.inked.begin() && !beyond(true)) {
            Stretch near = *(firstRight - 1);
            for (auto s = firstRight - 1;
                 s != line.inked.begin() && inside((s - 1)->right, s->left); --s) {
                near.left = (s - 1)->left;
                near.words += (s - 1)->words;
            }
            left.push_back(near);
        }
        if (firstRight != line.inked.end() && !beyond(false)) {
            Stretch near = *firstRight;
            for (auto s = firstRight; s + 1 != line.inked.end() && inside(s->right, (s + 1)->left);
                 ++s) {
                near.right = (s + 1)->right;
                near.words += (s + 1)->words;
            }
            right.push_back(near);
        }
    }
    const std::optional<double> leftWidth = textColumnWidth(left, bodyEm);
    const std::optional<double> rightWidth = textColumnWidth(right, bodyEm);
    if (!leftWidth || !rightWidth) return false;
    return c.strip.width() <= kMaxGutterShare * std::min(*leftWidth, *rightWidth);
}

}  // namespace

// Finding the gutters, top to bottom over the page's visual lines:
// 1. Every horizontal glyph but spaces is ink; glyphs whose baselines lie close together make a
//    visual line, and a line's glyphs standing closer than a gutter's width make one inked stretch.
//    The stretches between and beside them, at least a gutter wide, are the line's free stretches.
// 2. A candidate strip starts at every free stretch that no running candidate overlaps, and runs on
//    down the lines as long as its overlap with a free stretch of each next line stays a gutter
//    wide (it narrows to that overlap). A line that leaves no such overlap ends the candidate.
// 3. A candidate over enough lines is a gutter when the inked stretches nearest to it on each side,
//    one per line (joined across the candidates after which the lines start at no common edge:
//    the gap between a term and its text set flush right), form text columns (enough lines, a
//    common left edge, wide, mostly filled with several words a line), the strip is narrow beside
//    them, and no rule crosses it between its lines (a table's).
TextColumns TextColumns::find(const PageObject &page, const GlyphLookup &lookup) {
    std::vector<Ink> ink = inkOf(page, lookup);
    if (ink.size() < 2 * static_cast<size_t>(kMinColumnLines)) return {};
    const double bodyEm = bodyEmOf(ink);
    if (!(bodyEm > 0)) return {};
    const std::vector<VisualLine> lines = visualLines(std::move(ink), bodyEm);
    const std::vector<Candidate> candidates = candidateStrips(lines, kMinGutterEms * bodyEm);
    if (candidates.empty()) return {};
    const std::vector<Rule> rules = rulesOf(page, bodyEm);

    std::vector<bool> edges;
    edges.reserve(candidates.size());
    for (const Candidate &c : candidates) edges.push_back(startsColumn(c, lines, bodyEm));
    std::vector<Gutter> gutters;
    for (const Candidate &c : candidates)
        if (isGutter(c, candidates, edges, lines, rules, bodyEm))
            gutters.push_back({c.strip.left, c.strip.right, lines[c.first].topBaseline,
                               lines[c.last].bottomBaseline});
    return TextColumns(std::move(gutters));
}

bool TextColumns::separate(double from, int32_t fromBaseline, double to, int32_t toBaseline) const {
    for (const Gutter &g : gutters_) {
        if (!g.runsPast(fromBaseline) || !g.runsPast(toBaseline)) continue;
        const double middle = g.middle();
        if ((from < middle && to > middle) || (to < middle && from > middle)) return true;
    }
    return false;
}

int32_t TextColumns::stretchOf(int32_t baseline) const {
    for (size_t k = 0; k < gutters_.size(); ++k)
        if (gutters_[k].runsPast(baseline)) return static_cast<int32_t>(k);
    return -1;
}

int32_t TextColumns::columnOf(double x, int32_t baseline) const {
    int32_t column = 0;
    for (const Gutter &g : gutters_)
        if (g.runsPast(baseline) && g.middle() < x) ++column;
    return column;
}

}  // namespace docmint
