// Text capture costs: a page of 5,000 glyphs and a 100-page text document interpreted in record
// mode, in glyphs per second, with pdftotext on the same 100 pages for comparison.
#include "capture/font_name_map.h"
#include "tests/capture/capture_harness.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace docmint {
namespace {

constexpr int kDenseGlyphs = 5000;
constexpr int kDocumentPages = 100;
constexpr int kLinesPerPage = 60;
constexpr int kCharsPerLine = 80;

const char kProse[] =
    "The quick brown fox jumps over the lazy dog while office staff file figures. ";

// Repeats the prose until it is long enough, cuts it to exactly `length` characters and sets the
// first letter from n, so 27 gives B. The length must be at least 1, because text[0] is assigned.
std::string line(int n, int length) {
    std::string text;
    while (static_cast<int>(text.size()) < length) {
        text += kProse;
    }
    text.resize(length);
    text[0] = static_cast<char>('A' + n % 26);
    return test::PdfWriter::literal(text);
}

// 100 lines of 50 glyphs in three fonts and two sizes: 5,000 glyphs on one page.
std::string densePage() {
    test::PdfWriter w;
    std::vector<test::Resource> fonts = {
        {"F1", w.addStandardFont("Helvetica")},
        {"F2", w.addStandardFont("Times-Bold")},
        {"F3", w.addTrueTypeFont(test::PdfWriter::findFontFile("Liberation Serif"))}};
    // Each ' operator moves down by the leading before it shows its text, so 100 lines at 7.5
    // points run from 772.5 down to 30 and stay on the page.
    std::string content = "BT 30 780 Td 7.5 TL ";
    for (int i = 0; i < kDenseGlyphs / 50; ++i) {
        // Font and size change with every line and the pairs repeat after six: i = 4 takes F2 at 6
        // points.
        content +=
            "/F" + std::to_string(i % 3 + 1) + (i % 2 ? " 7 Tf " : " 6 Tf ") + line(i, 50) + " ' ";
    }
    content += "ET";
    w.addPage(612, 792, content, fonts);
    return w.bytes();
}

std::string textDocument() {
    test::PdfWriter w;
    int body = w.addStandardFont("Times-Roman");
    int heading = w.addStandardFont("Helvetica-Bold");
    for (int p = 0; p < kDocumentPages; ++p) {
        // The body starts at 730 with a leading of 11, so its 60 lines end at 70, above the lower
        // edge.
        std::string content = "BT /F2 14 Tf 72 760 Td (Chapter " + std::to_string(p + 1) +
                              ") Tj ET BT /F1 9 Tf 40 730 Td 11 TL ";
        for (int l = 0; l < kLinesPerPage; ++l) {
            // With p + l as the seed, the same line number starts with another letter on the next
            // page.
            content += line(p + l, kCharsPerLine) + " ' ";
        }
        content += "ET";
        w.addPage(612, 792, content, {{"F1", body}, {"F2", heading}});
    }
    return w.bytes();
}

// Gives every page a fresh page object to record into, owned by the scope of one round. The
// surface is pointed at it before displayPage and cleared afterwards, before that scope destroys
// it.
int64_t captureAll(PDFDoc &doc, test::WhiteCanvasDevice &device) {
    int64_t glyphs = 0;
    for (int n = 1; n <= doc.getNumPages(); ++n) {
        ScopedPageObject page(createPageObject());
        device.surface().setCurrentPageObject(page.get());
        doc.displayPage(&device, n, 72, 72, 0, true, false, false);
        device.surface().setCurrentPageObject(nullptr);
        for (int32_t i = 0; i < page->itemCount; ++i) {
            // Adds 1 for a text item and 0 for the rest, so the sum is a glyph count only as long
            // as a text item holds one glyph.
            glyphs += page->items[i]->kind == ITEM_TEXT;
        }
    }
    return glyphs;
}

// Opens the document once, outside the timing, and captures all its pages in each iteration. The
// glyphs add up over the iterations, as kIsRate divides the total by the time of the whole run.
void captureFile(benchmark::State &bench, const std::filesystem::path &pdf) {
    installEngineErrorSink();
    if (!globalParams) {
        globalParams = std::make_unique<GlobalParams>();
    }
    test::IsolatedSettings settings;
    resetFontNameMap();
    PDFDoc doc(std::make_unique<GooString>(pdf.string()));
    test::WhiteCanvasDevice device;
    device.startDocument(doc.getXRef());
    int64_t glyphs = 0;
    for (auto _ : bench) {
        glyphs += captureAll(doc, device);
    }
    bench.counters["glyphs/s"] =
        benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}

// The member order matters: both paths are built from dir, so it has to be declared first, and the
// constructor body then writes to them.
struct Files {
    test::TempDir dir;
    std::filesystem::path dense = dir / "dense.pdf";
    std::filesystem::path document = dir / "document.pdf";
    Files() {
        test::writeFile(dense, densePage());
        test::writeFile(document, textDocument());
    }
};

// The files are made on the first call and shared by the benchmarks after it. The callers ask for
// them before their timed loops, so generating them is not measured.
Files &files() {
    static Files f;
    return f;
}

void BM_TextDensePage(benchmark::State &bench) { captureFile(bench, files().dense); }
BENCHMARK(BM_TextDensePage)->Unit(benchmark::kMillisecond);

void BM_TextDocument100Pages(benchmark::State &bench) { captureFile(bench, files().document); }
BENCHMARK(BM_TextDocument100Pages)->Unit(benchmark::kMillisecond);

// CPU seconds (user and system) of the finished child processes so far.
double childCpuSeconds() {
    rusage usage{};
    // RUSAGE_CHILDREN covers only children that have ended and been waited for.
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The reference: pdftotext on the same 100 pages (process start included). Its own CPU time does
// not show in the CPU column (that is this process's); the "child_cpu_ms" counter gives it.
void BM_PdftotextDocument100Pages(benchmark::State &bench) {
    const std::vector<std::string> argv = {"pdftotext", files().document.string(),
                                           (files().dir / "out.txt").string()};
    // The usage counts all earlier children too, so only the difference from this reading belongs
    // to the loop.
    const double before = childCpuSeconds();
    for (auto _ : bench) {
        if (!test::runProcess(argv).ok()) {
            bench.SkipWithError("pdftotext failed");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    // Seconds become milliseconds and kAvgIterations divides by the iterations: 1.2 seconds over 4
    // runs shows as 300.
    bench.counters["child_cpu_ms"] =
        benchmark::Counter((childCpuSeconds() - before) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PdftotextDocument100Pages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace docmint

BENCHMARK_MAIN();
