// scrivex on generated interchange files of 50 and 500 pages with text, pictures and lines:
// throughput (interchange bytes per second) and the writer process's peak resident memory, which
// must stay the same whatever the page count. Build with -DDOCMINT_BENCH=ON, preferably Release.
#include "interchange/interchange_file.h"
#include "tests/writer/sample_chain.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using namespace docmint;

// Per page: two 160 x 120 pictures at 32 bits, six lines, thirty flowing blocks and ten boxes.
PageLayout benchPage(int index) {
    std::vector<LayoutEntry> e;
    e.push_back(test::samplePicture(100, 100, 640, 480, 160, 120, 32, 0x00336699 + index));
    e.push_back(test::samplePicture(1000, 1500, 480, 360, 160, 120, 32, 0x00996633));
    for (int i = 0; i < 6; ++i)
        e.push_back(test::sampleLine(100, 700 + 40 * i, 1800, 0, 4, 0x00112233, i % 2));
    for (int i = 0; i < 30; ++i) {
        e.push_back(test::sampleText(150 + 10 * (i % 5), 900 + 50 * i, 40,
                                     std::string(i % 3 == 0 ? "\n" : "") + "Block of text number " +
                                         std::to_string(i) + " on page " + std::to_string(index) +
                                         ", with {braces} and caf\xc3\xa9",
                                     i % 4 == 0 ? kFlagBold : 0, 0x00000000 + (i % 7) * 0x10));
    }
    for (int i = 0; i < 10; ++i) {
        e.push_back(test::sampleText(1200, 200 + 100 * i, 36, "Boxed text " + std::to_string(i),
                                     kFlagTextBox));
    }
    e.resize(e.size() + 8);  // empty slots, as items that gave no entry leave them
    return test::samplePage(std::move(e));
}

fs::path scrivexPath() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "writer" / "scrivex";
}

// Runs scrivex to its end; its peak resident set in kilobytes, or -1 when it failed.
long runScrivex(const fs::path &interchange, const fs::path &doc) {
    std::string program = scrivexPath().string(), in = interchange.string(), out = doc.string();
    char *argv[] = {program.data(), in.data(), out.data(), const_cast<char *>("0"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_Scrivex(benchmark::State &state) {
    const int pages = static_cast<int>(state.range(0));
    fs::path dir = fs::temp_directory_path() / ("docmint-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path doc = dir / "bench.doc";
    // Written page by page, as the converter does, so that generating needs no more memory.
    auto writer = InterchangeFileWriter::create(doc);
    if (!writer) {
        state.SkipWithError("cannot create the interchange file");
        return;
    }
    for (int i = 0; i < pages; ++i) writer->addPage(benchPage(i));
    if (!writer->finish()) {
        state.SkipWithError("cannot write the interchange file");
        return;
    }
    fs::path interchange = writer->release();
    const auto bytes = static_cast<int64_t>(fs::file_size(interchange));

    long peak = 0;
    for (auto _ : state) {
        long rss = runScrivex(interchange, doc);
        if (rss < 0) {
            state.SkipWithError("scrivex failed");
            break;
        }
        peak = std::max(peak, rss);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["interchange_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["document_MB"] = static_cast<double>(fs::file_size(doc)) / 1e6;
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024.0;
    fs::remove_all(dir);
}
BENCHMARK(BM_Scrivex)
    ->Arg(50)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
