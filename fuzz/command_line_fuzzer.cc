// The command line on any arguments: the input is split at its zero bytes into the arguments after
// the program name. Parsing must keep every argument it does not take, and the output path of a
// run must name a document of the type asked for (".doc" or ".docx").
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace docmint;
    std::vector<std::string> arguments;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    for (size_t start = 0; start <= bytes.size();) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    const CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.rest.size() > arguments.size()) std::abort();
    if (commandLine.input.size() > kMaxPathOptionLength ||
        commandLine.output.size() > kMaxPathOptionLength)
        std::abort();
    if (!commandLine.input.empty() || !commandLine.output.empty()) {
        for (DocumentType type : {DocumentType::Doc, DocumentType::Docx}) {
            const std::string output = outputPathFor(commandLine, type);
            if (!output.ends_with(documentExtension(type))) std::abort();
        }
    }
    return 0;
}
