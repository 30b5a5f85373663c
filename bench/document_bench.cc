// Page capture speed and memory: every page of a generated 200-page document (text, paths and
// images) captured through PDF_GetPageObject, against pdftotext on the same file; 1,000
// captures in a loop, with the heap in use before and after; and documents opened, captured and
// closed one after another, with the heap in use before and after.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOCMINT_BENCH=ON
//   cmake --build build-bench --target document_bench && build-bench/bench/document_bench
#include "docmint/pdflib.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kPages = 200;

std::string pageContent(int page) {
    std::string content = "BT /F1 10 Tf 12 TL 50 760 Td\n";
    for (int line = 0; line < 45; ++line) {
        content += "(Page " + std::to_string(page) + ", line " + std::to_string(line) +
                   ": the quick brown fox jumps over the lazy dog.) '\n";
    }
    content += "ET\n0.2 0.4 0.8 RG 1 w 50 200 m 550 200 l S 50 190 m 550 190 l S\n";
    content += "0.9 0.9 0.5 rg 400 600 120 80 re f 0 0 0 RG 400 600 120 80 re S\n";
    content += "q 100 0 0 60 420 420 cm /Im1 Do Q q 80 0 0 40 60 120 cm 0 0.5 0 rg /Mk1 Do Q\n";
    return content;
}

class Document {
public:
    Document() {
        docmint::test::PdfWriter writer;
        const int font = writer.addStandardFont("Helvetica");
        std::string pixels;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) pixels += {char(x * 4), char(y * 4), char((x + y) * 2)};
        const int image = writer.addStream(
            "/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB "
            "/BitsPerComponent 8",
            pixels, true);
        const int mask =
            writer.addStream("/Type /XObject /Subtype /Image /ImageMask true /Width 32 /Height 16",
                             std::string(64, '\x5A'), true);
        for (int page = 1; page <= kPages; ++page) {
            writer.addPage(612, 792, pageContent(page), {{"F1", font}},
                           {.xobjects = {{"Im1", image}, {"Mk1", mask}}, .compress = true});
        }
        path_ = dir_ / "bench.pdf";
        writer.save(path_);
    }
    const std::filesystem::path &path() const { return path_; }

private:
    docmint::test::TempDir dir_;
    std::filesystem::path path_;
};

const Document &document() {
    static Document doc;
    return doc;
}

double pdftotextSeconds() {
    static const double seconds = [] {
        const auto out = document().path().parent_path() / "out.txt";
        const auto start = std::chrono::steady_clock::now();
        docmint::test::runProcess({"pdftotext", document().path().string(), out.string()});
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }();
    return seconds;
}

void BM_CaptureAllPages(benchmark::State &state) {
    DocumentHandle *handle = PDF_Open(document().path().c_str(), nullptr, nullptr, 72);
    if (!handle) {
        state.SkipWithError("open failed");
        return;
    }
    const int32_t pages = PDF_GetPageCount(handle);
    int64_t items = 0;
    for (auto _ : state) {
        for (int32_t page = 1; page <= pages; ++page) {
            PageObject *object = PDF_GetPageObject(handle, page);
            items += object ? object->itemCount : 0;
            PDF_DestroyPageObject(object);
        }
    }
    PDF_Close(handle);
    state.SetItemsProcessed(state.iterations() * pages);
    state.counters["pages_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * pages), benchmark::Counter::kIsRate);
    state.counters["items_per_page"] = static_cast<double>(items) / (state.iterations() * pages);
    state.counters["pdftotext_pages_per_s"] = pages / pdftotextSeconds();
}
BENCHMARK(BM_CaptureAllPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Pdftotext(benchmark::State &state) {
    if (!docmint::test::haveProgram("pdftotext")) {
        state.SkipWithError("pdftotext is not installed");
        return;
    }
    const auto out = document().path().parent_path() / "out.txt";
    for (auto _ : state) {
        docmint::test::runProcess({"pdftotext", document().path().string(), out.string()});
    }
    state.counters["pages_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kPages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Pdftotext)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Create/destroy cycles (1,000 by default) after a warm-up; the heap in use must come back to
// where it was, whatever the count.
void BM_CaptureLoopMemory(benchmark::State &state) {
    DocumentHandle *handle = PDF_Open(document().path().c_str(), nullptr, nullptr, 72);
    if (!handle) {
        state.SkipWithError("open failed");
        return;
    }
    auto capture = [handle](int count) {
        for (int i = 0; i < count; ++i)
            PDF_DestroyPageObject(PDF_GetPageObject(handle, 1 + i % kPages));
    };
    capture(kPages);  // warm-up: fonts and caches filled
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    for (auto _ : state) capture(static_cast<int>(state.range(0)));
    malloc_trim(0);
    const size_t after = mallinfo2().uordblks;
    PDF_Close(handle);
    state.counters["heap_before_kb"] = before / 1024.0;
    state.counters["heap_growth_kb"] =
        (static_cast<double>(after) - static_cast<double>(before)) / 1024.0;
}
BENCHMARK(BM_CaptureLoopMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1000)->Arg(3000);

// Documents opened, captured (five pages in record mode, one in paint mode) and closed, one after
// another, after one such cycle as a warm-up: nothing of a closed document (its engine fonts, the
// faces its text was made with, its canvas) may stay behind, so the heap in use comes back to
// where it was however many documents went by.
void BM_DocumentCycleMemory(benchmark::State &state) {
    const std::string path = document().path().string();
    auto cycle = [&path](int count) {
        for (int i = 0; i < count; ++i) {
            DocumentHandle *handle = PDF_Open(path.c_str(), nullptr, nullptr, 72);
            if (!handle) return false;
            for (int32_t page = 1; page <= 5; ++page)
                PDF_DestroyPageObject(PDF_GetPageObject(handle, page));
            PDF_DestroyPageBmp(PDF_GetPageBmp(handle, 1));
            PDF_Close(handle);
        }
        return true;
    };
    if (!cycle(1)) {
        state.SkipWithError("open failed");
        return;
    }
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    for (auto _ : state) cycle(static_cast<int>(state.range(0)));
    malloc_trim(0);
    const size_t after = mallinfo2().uordblks;
    state.counters["heap_before_kb"] = before / 1024.0;
    state.counters["heap_growth_kb"] =
        (static_cast<double>(after) - static_cast<double>(before)) / 1024.0;
}
BENCHMARK(BM_DocumentCycleMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(20)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
