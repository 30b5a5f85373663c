// The batch's report: one line of JSON per file (JSON Lines), written as each file ends, so that a
// run stopped at any moment leaves a report of whole lines:
//
//   {"path":"scans/a.pdf","document":"out/scans/a.doc","status":"done","pages":12,
//    "seconds":3.41,"peak_memory_mb":84.2,"message":""}
//
// status is "done", "failed" (docmint wrote no document; message says why), "timeout",
// "memory" (the limits of --timeout and --memory), "crashed" (docmint ended by a signal of its
// own) or "interrupted" (the batch was stopped while the file was under way). Text is UTF-8;
// bytes of a file name that are no UTF-8 are written as \u0080 to \u00ff, which this reader
// takes back as those bytes.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace docmint::batch {

struct ReportLine {
    std::string path;      // the PDF, as the batch lists it
    std::string document;  // the document's path (output folder included)
    std::string status;
    int pages = 0;  // pages of the range converted; for a file that failed, the pages begun
    double seconds = 0;
    double peakMemoryMegabytes = 0;  // docmint's and its writer's resident memory together
    std::string message;
};

// The line's JSON text, without the line feed.
std::string toJson(const ReportLine &line);

// The line read back; nullopt for a line that is not an object of this form (a line cut short).
std::optional<ReportLine> parseReportLine(const std::string &text);

// The last line of each path in a report file, by path. A missing file gives none.
std::map<std::string, ReportLine> readReport(const std::string &path);

}  // namespace docmint::batch
