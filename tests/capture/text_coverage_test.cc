// Checks the captured text against an extractor written elsewhere: for documents made by a real
// word processor, the characters of a page's text items, in the order they were recorded, must
// cover at least 99% of the characters pdftotext finds on that page (whitespace aside, compared as
// a longest common subsequence, so order counts).
#include "capture/font_name_map.h"
#include "capture/run_font.h"
#include "tests/capture/capture_harness.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace docmint {
namespace {

// Share of pdftotext's characters that the capture must reproduce, in order.
constexpr double kMinCoverage = 0.99;

// UTF-8 to code points, dropping whitespace and form feeds and spelling out the Latin ligatures
// (U+FB00 to U+FB06), which extractors write either way.
std::u32string significant(std::u32string text) {
    // Indexed by the distance from U+FB00, so the order must follow the code points: U+FB03 is
    // entry 3, "ffi". U+FB05, a long s with t, is spelled "st" like U+FB06.
    static const char32_t *kLigatures[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"st", U"st"};
    std::u32string out;
    for (char32_t c : text) {
        // The first test also drops control characters, among them the form feed 0x0C that
        // pdftotext puts after a page. U+00AD, the soft hyphen, is dropped too.
        if (c <= 0x20 || c == 0xA0 || c == 0x2028 || c == 0x2029 || c == 0xAD) {
            continue;
        }
        if (c >= 0xFB00 && c <= 0xFB06) {
            out += kLigatures[c - 0xFB00];
        } else {
            out += c;
        }
    }
    return out;
}

// The top bits of the first byte give the length, and each following byte adds six bits: C3 A9
// becomes 3 << 6 | 0x29 = 0xE9. A sequence cut off by the end of the string stops there instead of
// reading past it.
std::u32string fromUtf8(const std::string &s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t v = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < len && i + k < s.size(); ++k) {
            v = v << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out += v;
        i += len;
    }
    return out;
}

std::u32string fromUtf16(const std::u16string &s) {
    std::u32string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) {
            // Joins a surrogate pair and steps over its second half: D835 DC00 gives 0x10000 +
            // (0x35 << 10) + 0 = 0x1D400.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        }
        out += c;
    }
    return out;
}

// Keeps two rows of the usual table instead of all of it, so memory grows only with b. Entry 0
// stays 0 in both rows, and after the swap previous holds the newest row, which is why the answer
// is read from there. "abc" against "acb" gives 2.
size_t commonSubsequence(const std::u32string &a, const std::u32string &b) {
    std::vector<uint32_t> previous(b.size() + 1, 0), row(b.size() + 1, 0);
    for (char32_t ca : a) {
        for (size_t j = 0; j < b.size(); ++j) {
            row[j + 1] = ca == b[j] ? previous[j] + 1 : std::max(row[j], previous[j + 1]);
        }
        std::swap(previous, row);
    }
    return previous[b.size()];
}

// Every page's text items, concatenated in recording order.
std::vector<std::u16string> capturedPages(const std::filesystem::path &pdf) {
    installEngineErrorSink();
    // Poppler needs globalParams before a document is opened; an instance that already exists is
    // kept.
    if (!globalParams) {
        globalParams = std::make_unique<GlobalParams>();
    }
    PDFDoc doc(std::make_unique<GooString>(pdf.string()));
    std::vector<std::u16string> pages;
    if (!doc.isOk()) {
        return pages;
    }
    test::WhiteCanvasDevice device;
    device.startDocument(doc.getXRef());
    for (int n = 1; n <= doc.getNumPages(); ++n) {
        ScopedPageObject page(createPageObject());
        // The surface only borrows the page object, so the pointer is taken back before page goes
        // out of scope at the end of the pass.
        device.surface().setCurrentPageObject(page.get());
        doc.displayPage(&device, n, 72, 72, 0, true, false, false);
        device.surface().setCurrentPageObject(nullptr);
        std::u16string text;
        for (int32_t i = 0; i < page->itemCount; ++i) {
            if (const TextItem *t =
                    page->items[i]->kind == ITEM_TEXT ? page->items[i]->text : nullptr) {
                for (int32_t k = 0; k < t->charCount; ++k) {
                    // Characters are stored as UTF-16 code units, low byte first, and charCount
                    // counts units rather than bytes: 41 00 is "A".
                    text += static_cast<char16_t>(t->chars[2 * k] | t->chars[2 * k + 1] << 8);
                }
            }
        }
        pages.push_back(std::move(text));
    }
    return pages;
}

void expectCoverage(const std::filesystem::path &pdf) {
    auto pages = capturedPages(pdf);
    // An unreadable document comes back as an empty list, which would otherwise pass with no page
    // compared.
    ASSERT_FALSE(pages.empty()) << pdf;
    for (size_t n = 0; n < pages.size(); ++n) {
        const std::string page = std::to_string(n + 1);
        std::optional<std::string> reference = test::pdfToText(pdf, {"-f", page, "-l", page});
        ASSERT_TRUE(reference) << "pdftotext failed on " << pdf;
        const std::u32string expected = significant(fromUtf8(*reference));
        const std::u32string captured = significant(fromUtf16(pages[n]));
        // A page without reference text has nothing to cover, and its ratio would be 0/0.
        if (expected.empty()) {
            continue;
        }
        // Dividing by the reference length means missing or reordered characters lower the result,
        // while extra captured ones do not. With 200 expected characters, 198 in order pass and
        // 197 fail.
        const double coverage = double(commonSubsequence(expected, captured)) / expected.size();
        EXPECT_GE(coverage, kMinCoverage)
            << pdf.filename() << " page " << page << ": " << expected.size()
            << " characters expected, " << captured.size() << " captured, coverage " << coverage;
    }
}

class TextCoverage : public testing::Test {
protected:
    void SetUp() override {
        resetFontNameMap();
        if (!test::haveProgram("pdftotext")) {
            // Skipping in SetUp also keeps the test body from running.
            GTEST_SKIP() << "pdftotext is not installed";
        }
    }
    test::IsolatedSettings settings_;
};

TEST_F(TextCoverage, WordProcessorSample) {
    expectCoverage(test::sourceDir() / "examples" / "sample.pdf");
}

TEST_F(TextCoverage, WordProcessorDocumentWithMixedScriptsAndStyles) {
    // Words such as "office", "affluent" and "fjords" may be set with ligatures, which exercises
    // the spelling-out in significant. Accents, Greek, Cyrillic and symbols test characters
    // outside ASCII, and the table and list test the recording order.
    const std::string html = R"(<html><head><meta charset="utf-8"></head><body>
<h1 style="font-family: 'Liberation Sans'">Annual figures, office and field staff</h1>
<p style="font-family: 'Liberation Serif'; font-size: 11pt">The office staff find the affluent
fjords' waffles affordable; efficient flows <b>in bold</b>, <i>in italic</i>, <b><i>both</i></b>,
<span style="color:#c00000">in red</span>, and <span style="font-family: 'Liberation Mono'">mono
spaced 0123456789</span>.</p>
<p style="font-family: 'DejaVu Sans'; font-size: 9pt">Accents: café, naïve, Ångström, Łódź, straße.
Greek: αβγδε λόγος. Cyrillic: пример текста. Symbols: € £ © ± ½ → “quoted” ‘single’ — dash.</p>
<ul><li>First item of a list</li><li>Second item, with <sup>superscript</sup> and <sub>subscript</sub></li></ul>
<table border="1"><tr><th>Region</th><th>Q3</th><th>Q4</th></tr>
<tr><td>North</td><td>1,204.50</td><td>1,388.00</td></tr>
<tr><td>South</td><td>987.25</td><td>1,010.75</td></tr></table>
<p style="font-size: 20pt">Large closing words.</p>
</body></html>)";
    // The PDF is made under this directory, so dir has to stay alive until expectCoverage has read
    // it.
    test::TempDir dir;
    std::optional<std::filesystem::path> pdf = test::officeToPdf(html, "html", dir.path());
    if (!pdf) {
        GTEST_SKIP() << "no office suite to make the document";
    }
    expectCoverage(*pdf);
}

}  // namespace
}  // namespace docmint
