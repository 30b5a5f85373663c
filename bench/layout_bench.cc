// Page layout speed on generated pages of one-glyph text items: lines of five-letter words with
// a few lines and polygons between them, as captured pages look. The glyph count is the argument;
// the complexity fit shows how the time grows with it.
#include "config/codepage.h"
#include "layout/layout_page.h"
#include "tests/layout/page_builder.h"

#include <benchmark/benchmark.h>

namespace {

using docmint::test::PageBuilder;

// `glyphs` glyphs in lines of 16 words across a page as tall as the lines need.
PageBuilder generatedPage(int glyphs) {
    constexpr int kWordsPerLine = 16;
    constexpr int kLetters = 5;
    constexpr int kLinePitch = 14;
    const int lines = (glyphs + kWordsPerLine * kLetters - 1) / (kWordsPerLine * kLetters);
    PageBuilder page(595, 60 + lines * kLinePitch);
    page.clip();
    int made = 0;
    for (int line = 0; made < glyphs; ++line) {
        int y = 50 + line * kLinePitch;
        for (int word = 0; word < kWordsPerLine && made < glyphs; ++word) {
            std::u16string letters;
            for (int k = 0; k < kLetters && made < glyphs; ++k, ++made)
                letters.push_back(static_cast<char16_t>(u'a' + (made % 26)));
            page.word(letters, 20 + word * 34, y);
        }
        if (line % 8 == 0) page.line(20, y + 3, 560, y + 3).polygon();
    }
    return page;
}

// The same glyphs set in three columns of 4 words a line, 20 pixels apart: the page the column
// detection has most to do on.
PageBuilder generatedColumnPage(int glyphs) {
    constexpr int kColumns = 3;
    constexpr int kWordsPerLine = 4;
    constexpr int kLetters = 5;
    constexpr int kLinePitch = 14;
    constexpr int kColumnWidth = kWordsPerLine * 34 + 20;
    const int lines =
        (glyphs + kColumns * kWordsPerLine * kLetters - 1) / (kColumns * kWordsPerLine * kLetters);
    PageBuilder page(595, 60 + lines * kLinePitch);
    int made = 0;
    for (int column = 0; column < kColumns; ++column) {
        for (int line = 0; line < lines && made < glyphs; ++line) {
            for (int word = 0; word < kWordsPerLine && made < glyphs; ++word) {
                std::u16string letters;
                for (int k = 0; k < kLetters && made < glyphs; ++k, ++made)
                    letters.push_back(static_cast<char16_t>(u'a' + (made % 26)));
                page.word(letters, 20 + column * kColumnWidth + word * 34, 50 + line * kLinePitch);
            }
        }
    }
    return page;
}

void layoutPageWith(benchmark::State &state, const PageBuilder &page,
                    docmint::LayoutSettings settings) {
    docmint::CodePageConverter converter("UTF-8");
    for (auto _ : state) {
        docmint::PageLayout layout;
        docmint::layoutPage(layout, page.get(), docmint::test::scaleForZoom(100), settings,
                            converter);
        benchmark::DoNotOptimize(layout.entries.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void layoutWith(benchmark::State &state, docmint::LayoutSettings settings) {
    layoutPageWith(state, generatedPage(static_cast<int>(state.range(0))), settings);
}

// Text boxes off: one block per line, blocks of one top joined.
void BM_LayoutFlowing(benchmark::State &state) { layoutWith(state, {}); }

// Text boxes on with merge rows: following lines join into blocks.
void BM_LayoutTextBoxes(benchmark::State &state) {
    docmint::LayoutSettings settings;
    settings.useTextBox = true;
    settings.mergeRows = true;
    layoutWith(state, settings);
}

// CharSpaces 0: every glyph its own block, the worst case for the block list.
void BM_LayoutEveryGlyphABlock(benchmark::State &state) {
    docmint::LayoutSettings settings;
    settings.charSpaces = 0;
    layoutWith(state, settings);
}

// Text boxes off, on a page in three columns, with and without column detection.
void BM_LayoutColumns(benchmark::State &state) {
    layoutPageWith(state, generatedColumnPage(static_cast<int>(state.range(0))), {});
}
void BM_LayoutColumnsUndetected(benchmark::State &state) {
    docmint::LayoutSettings settings;
    settings.detectColumns = false;
    layoutPageWith(state, generatedColumnPage(static_cast<int>(state.range(0))), settings);
}

void glyphCounts(benchmark::internal::Benchmark *b) {
    for (int n : {1250, 2500, 5000, 10000, 20000}) b->Arg(n);
}

BENCHMARK(BM_LayoutFlowing)->Apply(glyphCounts)->Complexity();
BENCHMARK(BM_LayoutTextBoxes)->Apply(glyphCounts)->Complexity();
BENCHMARK(BM_LayoutEveryGlyphABlock)->Apply(glyphCounts)->Complexity();
BENCHMARK(BM_LayoutColumns)->Apply(glyphCounts)->Complexity();
BENCHMARK(BM_LayoutColumnsUndetected)->Apply(glyphCounts)->Complexity();

}  // namespace

BENCHMARK_MAIN();
