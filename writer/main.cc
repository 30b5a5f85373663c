// scrivex INTERCHANGE DOCUMENT [WINDOW]: writes the document described by an interchange file.
//
// WINDOW is the converter's window number (0 without a window) and is not used. The text records
// are in the code page that config.ini beside the program names, read once here. One status line
// per page goes to standard output ("Page 3/10"); a failure gives one line on standard error.
// Exit codes: 0 written, 1 wrong arguments, 2 interchange file missing or damaged, 3 the document
// could not be written. An existing document is replaced only by a complete one.
#include "config/exit_codes.h"
#include "writer/document_writer.h"

#include "config/codepage.h"

#include <clocale>
#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    std::setlocale(LC_ALL, "C");
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: scrivex INTERCHANGE-FILE DOCUMENT [WINDOW]\n");
        return docmint::kExitUsage;
    }
    docmint::DocumentWriterOptions options;
    options.codePage = docmint::configuredCodePage();
    options.status = [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    docmint::DocumentWriteResult result = docmint::writeDocument(argv[1], argv[2], options);
    if (result.exitCode != docmint::kExitOk) {
        std::fprintf(stderr, "scrivex: %s\n", result.error.c_str());
    }
    return result.exitCode;
}
