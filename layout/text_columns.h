// Text columns of a page: the gutters, vertical strips of white space between columns of running
// text. The text pass never joins glyphs or blocks across a gutter, so that a page set in columns
// gives blocks that each lie within one column, and lines of different columns that share a top
// edge stay apart.
#pragma once

#include "docmint/pdflib.h"
#include "layout/glyph_lookup.h"

#include <cstdint>
#include <vector>

namespace docmint {

// A gutter: the strip from `left` to `right` (page pixels) stays free of glyphs on every line whose
// baseline lies from `topBaseline` to `bottomBaseline`, and text columns stand on both sides.
struct Gutter {
    double left = 0;
    double right = 0;
    int32_t topBaseline = 0;
    int32_t bottomBaseline = 0;

    bool runsPast(int32_t baseline) const {
        return baseline >= topBaseline && baseline <= bottomBaseline;
    }
    double middle() const { return (left + right) / 2; }
};

class TextColumns {
public:
    TextColumns() = default;  // a page without columns
    explicit TextColumns(std::vector<Gutter> gutters) : gutters_(std::move(gutters)) {}

    // The gutters of the page's horizontal glyphs.
    static TextColumns find(const PageObject &page, const GlyphLookup &lookup);

    // True when a gutter runs past both baselines and lies between x `from` and x `to`.
    bool separate(double from, int32_t fromBaseline, double to, int32_t toBaseline) const;

    // The column a glyph starting at x on this baseline stands in, counted from 0 at the left:
    // the number of gutters running past the baseline whose middle lies left of x.
    int32_t columnOf(double x, int32_t baseline) const;

    // The stretch of columns a baseline lies in: the index of the first gutter that runs past it,
    // or -1 where none does (a heading over the columns, a page's head or foot).
    int32_t stretchOf(int32_t baseline) const;

    const std::vector<Gutter> &gutters() const { return gutters_; }

private:
    std::vector<Gutter> gutters_;
};

}  // namespace docmint
