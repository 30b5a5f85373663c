// Capture costs: converting large paths to device points, and interpreting a page of many path
// segments and clip changes in record mode.
#include "capture/capture_surface.h"
#include "capture/engine_errors.h"
#include "model/page_object.h"
#include "capture/rendering_device.h"
#include "tests/support/pdf_writer.h"

#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace docmint {
namespace {

constexpr int kSegments = 10000;
constexpr int kClips = 1000;

// A graphics state whose current path has `subpaths` subpaths sharing kSegments segments.
std::unique_ptr<GfxState> stateWithPath(int subpaths) {
    static const PDFRectangle box(0, 0, 612, 792);
    auto state = std::make_unique<GfxState>(72, 72, &box, 0, true);
    // The count should divide kSegments evenly, since convertPath reports kSegments items whatever
    // was built: 1 gives one run of 10,000 segments, 1000 gives runs of 10.
    const int perSubpath = kSegments / subpaths;
    for (int s = 0; s < subpaths; ++s) {
        // Start points lie on a grid of 40 columns, 15 points apart: s = 41 starts at (15, 15).
        // The offsets below reach at most 9 by 6 points, so each subpath stays in its own cell.
        const double x = (s % 40) * 15, y = (s / 40) * 15;
        state->moveTo(x, y);
        for (int i = 1; i <= perSubpath; ++i) state->lineTo(x + (i % 10), y + (i % 7));
    }
    return state;
}

// The state and the device are set up once, ahead of the loop, so that the timing holds only the
// conversion and the release of its storage.
void convertPath(benchmark::State &bench, RenderingDevice::PathMode mode) {
    auto state = stateWithPath(static_cast<int>(bench.range(0)));
    RenderingDevice device;
    device.startPage(1, state.get(), nullptr);
    for (auto _ : bench) {
        auto path = device.buildDevicePath(state.get(), mode);
        benchmark::DoNotOptimize(path.points);
        device.releasePathStorage();
    }
    bench.SetItemsProcessed(bench.iterations() * kSegments);
}

void BM_PathConversionStroke(benchmark::State &bench) {
    convertPath(bench, RenderingDevice::PathMode::Stroke);
}
void BM_PathConversionFill(benchmark::State &bench) {
    convertPath(bench, RenderingDevice::PathMode::Fill);
}
// One subpath of 10,000 segments; 1,000 subpaths of 10 segments.
BENCHMARK(BM_PathConversionStroke)->Arg(1)->Arg(1000);
BENCHMARK(BM_PathConversionFill)->Arg(1)->Arg(1000);

// A page with kClips clip paths, each inside q/Q, and kSegments stroked segments, with a few
// fills between them.
std::string busyPage() {
    std::string content;
    const int segmentsPerClip = kSegments / kClips;
    for (int c = 0; c < kClips; ++c) {
        // The steps share no factor with 500 and 700, so the corner pairs repeat only after 3,500
        // clips and all 1,000 here differ: c = 20 gives (240, 360).
        const int x = (c * 37) % 500, y = (c * 53) % 700;
        // W n makes the rectangle the clip without painting it. The Q at the end of the round
        // undoes it; otherwise each clip would be cut with all those before.
        content += "q " + std::to_string(x) + " " + std::to_string(y) + " 120 90 re W n ";
        content += std::to_string(x) + " " + std::to_string(y) + " m ";
        // Ten segments of 9 points reach x + 90 and y + 11, which is inside the 120 by 90 clip.
        for (int i = 1; i <= segmentsPerClip; ++i)
            content += std::to_string(x + i * 9) + " " + std::to_string(y + (i % 2) * 11) + " l ";
        content += "S ";
        if (c % 10 == 0) content += std::to_string(x) + " " + std::to_string(y) + " 30 20 re f ";
        content += "Q\n";
    }
    test::PdfWriter writer;
    writer.addPage(612, 792, content);
    return writer.bytes();
}

void BM_RecordBusyPage(benchmark::State &bench) {
    installEngineErrorSink();
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    const std::string pdf = busyPage();
    // MemStream reads the caller's buffer without copying it, so pdf is declared before doc and
    // outlives it.
    auto *stream = new MemStream(pdf.data(), 0, static_cast<Goffset>(pdf.size()), Object(objNull));
    PDFDoc doc(stream);
    RenderingDevice device;
    device.startDocument(doc.getXRef());
    int64_t items = 0;
    for (auto _ : bench) {
        PageObject *page = createPageObject();
        device.surface().setCurrentPageObject(page);
        doc.displayPage(&device, 1, 72, 72, 0, true, false, false);
        // The surface lets go of the page before it is destroyed, so it is not left with a
        // dangling pointer.
        device.surface().setCurrentPageObject(nullptr);
        // Overwritten in each round, so the counter shows the items of one page and not a sum.
        items = page->itemCount;
        destroyPageObject(page);
    }
    bench.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_RecordBusyPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace docmint

BENCHMARK_MAIN();
