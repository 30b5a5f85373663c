// The command line of docmint-batch: GNU-style options (long ones, and -j and -h), then the PDF
// files and folders, then the output folder. Parsing checks every value and says what is wrong
// with the first value it refuses.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace docmint::batch {

// The document format the workers write.
enum class DocumentType { Doc, Docx };

struct BatchOptions {
    std::vector<std::string> inputs;  // PDF files and folders, in the order given
    std::string outputFolder;
    int jobs = 0;  // -j; 0: one worker per processor core this process may use
    std::optional<double> timeoutSeconds;    // --timeout, per file
    std::optional<long> memoryMegabytes;     // --memory, per file (docmint and its writer)
    std::string reportPath;                  // --report; empty: no report
    bool resume = false;                     // --resume
    int shardIndex = 0, shardCount = 1;      // --shard K/N
    bool textBoxes = false;                  // --text-boxes
    std::optional<int> zoom;                 // --zoom
    std::optional<int> firstPage, lastPage;  // --first, --last
    DocumentType type = DocumentType::Doc;   // --type
    bool help = false;                       // -h, --help
};

struct ParsedOptions {
    BatchOptions options;
    std::string error;  // empty when the command line was taken
};

// Parses the arguments after the program name.
ParsedOptions parseBatchOptions(const std::vector<std::string> &arguments);

// The text --help prints.
const std::string &batchUsageText();

// The number of processor cores this process may run on (at least 1).
int usableCores();

}  // namespace docmint::batch
