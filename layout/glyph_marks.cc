#include "layout/glyph_marks.h"

#include "interchange/text_runs.h"
#include "layout/layout_constants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace docmint {

using namespace layout;

namespace {

// A horizontal glyph of the page in page pixels.
struct Glyph {
    int32_t baseline = 0;  // whole pixels, which glyphs of one line share
    double exactBaseline = 0;
    bool exact = false;  // the capture told the unrounded baseline
    double left = 0;
    double right = 0;
    double em = 0;
    int32_t item = 0;

    double middle() const { return (left + right) / 2; }
};

// The page's horizontal glyphs with an em height, in drawing order.
std::vector<Glyph> glyphsOf(const PageObject &page, const GlyphLookup &lookup) {
    std::vector<Glyph> glyphs;
    const int32_t count = page.items != nullptr ? std::max(page.itemCount, 0) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const PageItem *item = page.items[i];
        if (item->kind != ITEM_TEXT || item->text == nullptr || item->text->orientation != 0)
            continue;
        const GlyphSpan span = lookup.spanAt(*item->text, i);
        if (span.fontHeight <= 0) continue;
        const GlyphPlacement *placement = lookup.placementAt(i);
        const bool exact = placement != nullptr && std::isfinite(placement->y);
        glyphs.push_back({item->text->y, exact ? placement->y : item->text->y, exact, span.x,
                          span.x + std::max(span.advance, 0.0), span.fontHeight, i});
    }
    return glyphs;
}

// The style a rule at height `y` gives a glyph, by the band of its em height the rule lies in.
uint32_t ruleBand(double y, const Glyph &glyph) {
    const double below = y - glyph.baseline;
    if (below >= -(kUnderlineAboveEms * glyph.em + kRuleSlackPixels) &&
        below <= kUnderlineBelowEms * glyph.em + kRuleSlackPixels)
        return kRunUnderline;
    if (-below >= kStrikeLowEms * glyph.em &&
        -below <= kStrikeHighEms * glyph.em + kRuleSlackPixels)
        return kRunStrike;
    return 0;
}

struct FoundRule {
    double left = 0;
    double right = 0;
    double y = 0;
};

// True when the short line `l` lies at an end of `rule`, within kRuleCapPixels.
bool capOf(const LineItem &l, const FoundRule &rule) {
    const double left = std::min(l.x1, l.x2), right = std::max(l.x1, l.x2);
    const double top = std::min(l.y1, l.y2), bottom = std::max(l.y1, l.y2);
    return std::abs(top - rule.y) <= kRuleCapPixels &&
           std::abs(bottom - rule.y) <= kRuleCapPixels && left >= rule.left - kRuleCapPixels &&
           right <= rule.right + kRuleCapPixels &&
           (left <= rule.left + kRuleCapPixels || right >= rule.right - kRuleCapPixels);
}

}  // namespace

// For each thin horizontal line, in the glyphs sorted by baseline:
// 1. The glyphs whose middles it spans and in whose underline or strike-through band it lies are
//    its candidates; the baseline most of them share is its line, and the band of that line's
//    largest glyph its kind.
// 2. Every glyph whose middle it spans within kRuleLineEms of that line is covered by it; when
//    the rule reaches no further than kRuleOverhangEms past them, and its pen is thin for that
//    line, it is the covered glyphs' underline or strike-through and gives no line.
// Short strokes at the ends of the rules so found go with them.
TextRules findTextRules(const PageObject &page, const GlyphLookup &lookup,
                        std::span<const LineItem> lines, const std::vector<bool> &skip) {
    TextRules rules;
    rules.glyphStyle.assign(
        static_cast<size_t>(page.items != nullptr ? std::max(page.itemCount, 0) : 0), 0);
    rules.eaten.assign(lines.size(), false);
    std::vector<Glyph> glyphs = glyphsOf(page, lookup);
    if (glyphs.empty() || lines.empty()) return rules;
    double maxEm = 0;
    for (const Glyph &g : glyphs) maxEm = std::max(maxEm, g.em);
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph &a, const Glyph &b) { return a.baseline < b.baseline; });
    const auto fromBaseline = [&](double lowest) {
        return std::lower_bound(glyphs.begin(), glyphs.end(), lowest,
                                [](const Glyph &g, double b) { return g.baseline < b; });
    };
    const auto skipped = [&](size_t k) { return k < skip.size() && skip[k]; };

    std::vector<FoundRule> found;
    std::vector<const Glyph *> candidates, covered;
    for (size_t k = 0; k < lines.size(); ++k) {
        const LineItem &l = lines[k];
        if (skipped(k) || std::llabs(int64_t{l.y1} - l.y2) > 1) continue;
        const double x0 = std::min(l.x1, l.x2), x1 = std::max(l.x1, l.x2);
        if (x1 <= x0) continue;
        const double y = (static_cast<double>(l.y1) + l.y2) / 2;
        candidates.clear();
        for (auto g = fromBaseline(y - kUnderlineBelowEms * maxEm - kRuleSlackPixels);
             g != glyphs.end() && g->baseline <= y + kStrikeHighEms * maxEm + kRuleSlackPixels;
             ++g) {
            if (g->middle() >= x0 && g->middle() <= x1 && ruleBand(y, *g) != 0)
                candidates.push_back(&*g);
        }
        if (candidates.empty()) continue;
        // The line: the baseline most candidates share (they come sorted by baseline).
        int32_t line = candidates.front()->baseline;
        size_t best = 0;
        for (size_t a = 0; a < candidates.size();) {
            size_t b = a;
            while (b < candidates.size() && candidates[b]->baseline == candidates[a]->baseline) ++b;
            if (b - a > best) {
                best = b - a;
                line = candidates[a]->baseline;
            }
            a = b;
        }
        const Glyph *largest = nullptr;
        for (const Glyph *g : candidates)
            if (g->baseline == line && (largest == nullptr || g->em > largest->em)) largest = g;
        const double em = largest->em;
        const uint32_t kind = ruleBand(y, *largest);
        if (l.penWidth > std::max<double>(kRuleMinPenPixels, kRulePenEms * em)) continue;
        covered.clear();
        double left = x1, right = x0;
        for (auto g = fromBaseline(line - kRuleLineEms * em);
             g != glyphs.end() && g->baseline <= line + kRuleLineEms * em; ++g) {
            if (g->middle() < x0 || g->middle() > x1) continue;
            covered.push_back(&*g);
            left = std::min(left, g->left);
            right = std::max(right, g->right);
        }
        const double overhang = kRuleOverhangEms * em + kRuleSlackPixels;
        if (x0 < left - overhang || x1 > right + overhang) continue;
        rules.eaten[k] = true;
        for (const Glyph *g : covered) rules.glyphStyle[static_cast<size_t>(g->item)] |= kind;
        found.push_back({x0, x1, y});
    }
    if (found.empty()) return rules;
    std::sort(found.begin(), found.end(),
              [](const FoundRule &a, const FoundRule &b) { return a.y < b.y; });
    for (size_t k = 0; k < lines.size(); ++k) {
        const LineItem &l = lines[k];
        if (rules.eaten[k] || skipped(k) || std::llabs(int64_t{l.x1} - l.x2) > kRuleCapPixels ||
            std::llabs(int64_t{l.y1} - l.y2) > kRuleCapPixels)
            continue;
        const double top = std::min(l.y1, l.y2);
        auto f =
            std::lower_bound(found.begin(), found.end(), top - kRuleCapPixels,
                             [](const FoundRule &rule, double lowest) { return rule.y < lowest; });
        for (; f != found.end() && f->y <= top + kRuleCapPixels; ++f) {
            if (capOf(l, *f)) {
                rules.eaten[k] = true;
                break;
            }
        }
    }
    return rules;
}

namespace {

// True when `next` follows `glyph` on its line closely enough to be beside it.
bool beside(const Glyph &glyph, const Glyph &next) {
    const double em = std::max(glyph.em, next.em);
    const double gap = next.left - glyph.right;
    return gap <= kScriptGapEms * em && gap >= -em &&
           std::llabs(int64_t{next.baseline} - glyph.baseline) <= em;
}

// The shift of `glyph` against `other` beside it: a super- or subscript when it is smaller and
// raised or lowered within the bands of the other's em height.
ScriptShift shiftAgainst(const Glyph &glyph, const Glyph &other) {
    if (glyph.em > kScriptSizeShare * other.em || glyph.em < kScriptMinSizeShare * other.em)
        return {};
    const bool exact = glyph.exact && other.exact;
    const double raised = exact ? other.exactBaseline - glyph.exactBaseline
                                : static_cast<double>(other.baseline) - glyph.baseline;
    const double least = exact ? 0 : kMinScriptShiftPixels;
    if (raised >= std::max(kSuperLowEms * other.em, least) && raised <= kSuperHighEms * other.em)
        return {kRunSuperscript, other.item};
    if (-raised >= std::max(kSubLowEms * other.em, least) && -raised <= kSubHighEms * other.em)
        return {kRunSubscript, other.item};
    return {};
}

}  // namespace

std::vector<ScriptShift> findScripts(const PageObject &page, const GlyphLookup &lookup) {
    std::vector<ScriptShift> shifts(
        static_cast<size_t>(page.items != nullptr ? std::max(page.itemCount, 0) : 0));
    const std::vector<Glyph> glyphs = glyphsOf(page, lookup);
    for (size_t k = 0; k < glyphs.size();) {
        // Glyphs of one size and baseline, each beside the one before, share the verdict.
        size_t end = k + 1;
        while (end < glyphs.size() && glyphs[end].baseline == glyphs[k].baseline &&
               glyphs[end].em == glyphs[k].em && beside(glyphs[end - 1], glyphs[end]))
            ++end;
        ScriptShift shift;
        if (k > 0 && beside(glyphs[k - 1], glyphs[k]))
            shift = shiftAgainst(glyphs[k], glyphs[k - 1]);
        if (shift.style == 0 && end < glyphs.size() && beside(glyphs[end - 1], glyphs[end]))
            shift = shiftAgainst(glyphs[k], glyphs[end]);
        for (size_t g = k; g < end; ++g) shifts[static_cast<size_t>(glyphs[g].item)] = shift;
        k = end;
    }
    return shifts;
}

}  // namespace docmint
