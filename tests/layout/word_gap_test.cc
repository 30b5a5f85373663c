// Words in print of every size: glyphs captured from real fonts are joined into whole words, with
// one space between words, whether the PDF draws its spaces as glyphs, leaves gaps between
// positioned words or makes the gaps with character spacing. At 72 pixels per inch the whole-pixel
// positions of the items alone cannot tell a gap between letters from one between words below about
// 10 points.
#include "layout/text_blocks.h"
#include "config/output_units.h"

#include "config/codepage.h"
#include "pdflib/scoped_handles.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace docmint {
namespace {

using test::PdfWriter;

const char *const kWords = "Solar Energy Materials Octave session";

enum class Drawing {
    SpaceGlyphs,       // one string with its spaces, as office suites write
    PositionedWords,   // no spaces: words set apart (and letters kerned) by the text array
    CharacterSpacing,  // no spaces: the last letter of a word and the first of the next shown
                       // together with character spacing as wide as the gap, as Ghostscript does
};

// A composite font shows the same text through glyph ids; its positions are truncated, not rounded.
enum class FontKind { TrueType, Composite };

struct WordGapCase {
    const char *font;  // fontconfig pattern
    FontKind kind;
    double size;  // points
    Drawing drawing;
};

void PrintTo(const WordGapCase &c, std::ostream *os) {
    *os << c.font << (c.kind == FontKind::Composite ? " composite " : " ") << c.size << " pt "
        << (c.drawing == Drawing::SpaceGlyphs       ? "space glyphs"
            : c.drawing == Drawing::PositionedWords ? "positioned words"
                                                    : "character spacing");
}

// The words as a text array: gaps between words from a fifth to a third of an em, and kerning
// inside words of up to a twentieth of an em either way (thousandths of an em, positive tighter).
std::string positionedWords(const std::function<std::string(const std::string &)> &show) {
    return "[" + show("Solar") + " -200 " + show("En") + " 30 " + show("er") + " -20 " +
           show("gy") + " -250 " + show("Ma") + " -50 " + show("terials") + " -333 " + show("Oc") +
           " 15 " + show("tave") + " -250 " + show("ses") + " 40 " + show("sion") + "] TJ";
}

// The words shown piece by piece, each gap made by the character spacing between two letters.
std::string spacedByCharacters(const std::function<std::string(const std::string &)> &show,
                               double size) {
    std::vector<std::string> words;
    for (const char *from = kWords; *from != '\0';) {
        const char *to = from;
        while (*to != '\0' && *to != ' ') ++to;
        words.emplace_back(from, to);
        from = *to == ' ' ? to + 1 : to;
    }
    const std::string gap = PdfWriter::number(0.25 * size);
    std::string out, pending = words.front();
    for (size_t k = 1; k < words.size(); ++k) {
        // The spacing after the pair's second letter is taken back (250 thousandths of an em).
        out += show(pending.substr(0, pending.size() - 1)) + " Tj " + gap + " Tc [" +
               show(pending.substr(pending.size() - 1) + words[k].substr(0, 1)) + " 250] TJ 0 Tc ";
        pending = words[k].substr(1);
    }
    return out + show(pending) + " Tj";
}

std::string pdfFor(const WordGapCase &c) {
    PdfWriter w;
    const std::filesystem::path file = PdfWriter::findFontFile(c.font);
    int font = 0;
    std::function<std::string(const std::string &)> show;
    if (c.kind == FontKind::TrueType) {
        font = w.addTrueTypeFont(file);
        show = [](const std::string &text) { return PdfWriter::literal(text); };
    } else {
        font = w.addType0Font(file);
        show = [&w, font](const std::string &text) { return w.glyphs(font, text); };
    }
    // A start that is no whole point, different for every size, so that rounding varies.
    char start[64];
    std::snprintf(start, sizeof start, "%.2f 700", 50 + c.size * 3.37);
    const std::string size = PdfWriter::number(c.size);
    const std::string text = c.drawing == Drawing::SpaceGlyphs ? show(kWords) + " Tj"
                             : c.drawing == Drawing::PositionedWords
                                 ? positionedWords(show)
                                 : spacedByCharacters(show, c.size);
    // glyphs() records the glyphs used, so the page is added after the text is made.
    w.addPage(612, 792, "BT /F1 " + size + " Tf " + start + " Td " + text + " ET", {{"F1", font}});
    return w.bytes();
}

class WordGapTest : public testing::TestWithParam<WordGapCase> {};

TEST_P(WordGapTest, WordsStayWholeAndApart) {
    const WordGapCase &c = GetParam();
    if (PdfWriter::findFontFile(c.font).empty()) GTEST_SKIP() << c.font << " is not installed";
    test::IsolatedSettings settings;
    test::TempDir dir;
    test::writeFile(dir / "words.pdf", pdfFor(c));

    ScopedDocument document(PDF_Open((dir / "words.pdf").c_str(), nullptr, nullptr, 72));
    ASSERT_NE(document, nullptr);
    ScopedPageObject page(PDF_GetPageObject(document.get(), 1));
    ASSERT_NE(page, nullptr);

    CodePageConverter converter("UTF-8");
    std::vector<std::string> texts;
    for (const TextBlock &b : assembleTextBlocks(
             *page, static_cast<float>(kDefaultZoom / kZoomDivisor), LayoutSettings{}, converter))
        texts.push_back(b.text);
    EXPECT_EQ(texts, std::vector<std::string>{kWords});
}

std::vector<WordGapCase> allCases() {
    std::vector<WordGapCase> cases;
    const double sizes[] = {5, 5.5, 6, 6.5, 7, 8, 9, 10, 11, 12};
    for (double size : sizes) {
        for (Drawing drawing :
             {Drawing::SpaceGlyphs, Drawing::PositionedWords, Drawing::CharacterSpacing}) {
            cases.push_back({"Liberation Sans", FontKind::TrueType, size, drawing});
            cases.push_back({"Liberation Serif", FontKind::TrueType, size, drawing});
            cases.push_back({"DejaVu Sans:condensed", FontKind::Composite, size, drawing});
        }
    }
    return cases;
}

// "LiberationSans_6_5pt_SpaceGlyphs"
std::string caseName(const testing::TestParamInfo<WordGapCase> &info) {
    const WordGapCase &c = info.param;
    std::string name;
    for (const char *p = c.font; *p != '\0' && *p != ':'; ++p)
        if (*p != ' ') name += *p;
    if (c.kind == FontKind::Composite) name += "Composite";
    std::string size = PdfWriter::number(c.size);
    for (char &ch : size)
        if (ch == '.') ch = '_';
    name += "_" + size + "pt_";
    name += c.drawing == Drawing::SpaceGlyphs       ? "SpaceGlyphs"
            : c.drawing == Drawing::PositionedWords ? "PositionedWords"
                                                    : "CharacterSpacing";
    return name;
}

INSTANTIATE_TEST_SUITE_P(Layout, WordGapTest, testing::ValuesIn(allCases()), caseName);

}  // namespace
}  // namespace docmint
