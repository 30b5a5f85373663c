// The command line: parsing, the settings and the job it leaves behind, and the usage text.
#pragma once

#include <string>
#include <vector>

#include "config/settings_table.h"
#include "frontend/document_type.h"
#include "frontend/job_queue.h"
#include "frontend/run_control.h"

namespace docmint {

// -l's value when it is not given: the last page of "all pages", as the stored range has it before
// anyone writes it.
inline constexpr int kAllPagesLast = setting::kPageTo.defaultNumber;

// Longest value an -i or -o option keeps, in bytes: the longest path the system accepts.
inline constexpr size_t kMaxPathOptionLength = 4095;

struct CommandLine {
    int firstPage = 0;             // -f
    int lastPage = kAllPagesLast;  // -l
    int zoom = -1;                 // -z
    int charSpaces = -1;           // -b
    std::string input;             // -i
    std::string output;            // -o
    RunOptions run;                // -q, -m, -r
    bool help = false;             // -h, -?
    bool failed = false;           // an integer or text option without its value
    // What the parse left in place: arguments that are no option, and what follows "--".
    std::vector<std::string> rest;
};

// Parses the arguments after the program name, left to right. Options must match exactly; an
// integer option takes the next argument when it is an optional sign and decimal digits only; a
// text option takes the next argument whatever it is. An option lacking its value makes the parse
// fail, and parsing goes on. "--" ends the parsing; unknown arguments are passed over.
CommandLine parseCommandLine(const std::vector<std::string> &arguments);

// The usage text, byte for byte.
const std::string &usageText();

// The output document of a run: drive, folder and base name of -o (or of -i when -o is empty)
// with the extension of the document type, ".doc" or ".docx", whatever extension -o has.
std::string outputPathFor(const CommandLine &commandLine, DocumentType type);

// The settings a job of this command line converts with: the zoom of -z and the spacing of -b when
// they are in range (otherwise the stored ones apply), and the page range of -f and -l (all pages
// when neither is given).
JobSettings jobSettingsOf(const CommandLine &commandLine);

// Everything after a successful parse but the run options, which the caller hands to the worker:
// stores the zoom, the character spacing and the page range for later runs, and queues the job
// for -i with its own settings (jobSettingsOf) and the stored document type, which names its
// output, so that it converts with them whatever the store holds meanwhile. Returns one message for
// each settings file that could not be written, for the caller to report; the job is queued all the
// same.
std::vector<std::string> applyCommandLine(const CommandLine &commandLine, JobQueue &queue);

}  // namespace docmint
