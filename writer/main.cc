// scrivex INTERCHANGE DOCUMENT [WINDOW] [--zoom=N] [--text-boxes] [--follow] [--docx]: writes the
// document described by an interchange file, as RTF or, with --docx, as DOCX.
//
// WINDOW is the converter's window number (0 without a window) and is not used. --zoom gives the
// conversion's ZoomRatio (50 to 200, default 100), which sets the size of the output units;
// --text-boxes says the conversion had text boxes on, which tells how tall a page without text
// is. --follow says the interchange file is still being written: standard input then tells how
// much of it is complete, and at the end whether text boxes were on (see writeDocument()); when it
// ends before the file is complete, nothing is written and nothing said (exit code 2). The text
// records are in the code page that config.ini beside the program names, read once here. One status
// line per page goes to standard output ("Page 3/10"); a failure gives one line on standard error.
// DOCMINT_ONE_CORE=1 keeps the writer to one thread (config/cores.h), read here once.
// Exit codes: 0 written, 1 wrong arguments, 2 interchange file missing or damaged, 3 the document
// could not be written. An existing document is replaced only by a complete one (which keeps the
// old one's mode), and no signal leaves a temporary file behind.
#include "config/exit_codes.h"
#include "config/memory_policy.h"
#include "writer/document_writer.h"

#include "config/codepage.h"
#include "config/cores.h"
#include "config/signal_cleanup.h"

#include <charconv>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

namespace {

constexpr std::string_view kZoomOption = "--zoom=";
constexpr std::string_view kTextBoxesOption = "--text-boxes";
constexpr std::string_view kFollowOption = "--follow";
constexpr std::string_view kDocxOption = "--docx";

// The options after the paths; false on an unknown option or a zoom out of range.
bool parseOptions(const std::vector<std::string_view> &options,
                  docmint::DocumentWriterOptions &out) {
    for (std::string_view option : options) {
        if (option == kTextBoxesOption) {
            out.arrange.textBoxes = true;
        } else if (option == kFollowOption) {
            out.follow = STDIN_FILENO;
        } else if (option == kDocxOption) {
            out.format = docmint::DocumentWriterOptions::Format::Docx;
        } else if (option.substr(0, kZoomOption.size()) == kZoomOption) {
            std::string_view digits = option.substr(kZoomOption.size());
            int zoom = 0;
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), zoom);
            if (error != std::errc() || end != digits.data() + digits.size() ||
                zoom < docmint::kMinZoom || zoom > docmint::kMaxZoom) {
                return false;
            }
            out.arrange.zoom = zoom;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    // A converter that has gone leaves the status lines nobody to read: writing them fails (EPIPE)
    // and the document is still written, instead of the program ending half way.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT, SIGTERM, SIGHUP and a SIGPIPE sent to it remove the document's temporary file before
    // the program ends.
    docmint::startSignalCleanup();
    docmint::keepFreedMemoryForTheNextPage();
    std::setlocale(LC_ALL, "C");
    std::vector<std::string_view> positional, options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        (arg.substr(0, 2) == "--" ? options : positional).push_back(arg);
    }
    docmint::DocumentWriterOptions writerOptions;
    if (positional.size() < 2 || positional.size() > 3 || !parseOptions(options, writerOptions)) {
        std::fprintf(stderr,
                     "usage: scrivex INTERCHANGE-FILE DOCUMENT [WINDOW] [--zoom=50..200] "
                     "[--text-boxes] [--follow] [--docx]\n");
        return docmint::kExitUsage;
    }
    writerOptions.codePage = docmint::configuredCodePage();
    writerOptions.oneCore = docmint::oneCoreRequested();
    writerOptions.status = [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    docmint::DocumentWriteResult result = docmint::writeDocument(
        std::string(positional[0]), std::string(positional[1]), writerOptions);
    if (result.exitCode != docmint::kExitOk && !result.error.empty()) {
        std::fprintf(stderr, "scrivex: %s\n", result.error.c_str());
    }
    return result.exitCode;
}
