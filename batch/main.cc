// docmint-batch: converts folders of PDF files into Word documents, several at once, each file by
// a docmint process of its own, so that a file that fails, hangs or grows without end costs that
// file alone. The same program is the unit of work of a cluster: --shard K/N takes every N-th file
// of the sorted list.
//
// Exit status: 0 when every file was converted, 1 for a wrong command line (and --help), 2 when
// nothing could start, 3 when some files failed; a batch stopped by SIGINT or SIGTERM ends as the
// signal would.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "batch/batch_options.h"
#include "batch/batch_run.h"

int main(int argc, char **argv) {
    using namespace docmint::batch;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parseBatchOptions(arguments);
    if (parsed.options.help) {
        std::fputs(batchUsageText().c_str(), stdout);
        return kBatchUsage;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "docmint-batch: %s\nTry 'docmint-batch --help'.\n",
                     parsed.error.c_str());
        return kBatchUsage;
    }
    const char *term = std::getenv("TERM");
    const bool terminal = ::isatty(STDERR_FILENO) == 1 && term != nullptr && term[0] != '\0' &&
                          std::strcmp(term, "dumb") != 0;
    return runBatch(parsed.options, terminal ? ProgressStyle::Terminal : ProgressStyle::Lines);
}
