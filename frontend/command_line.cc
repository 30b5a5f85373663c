/*
 * Turns the program's arguments into a CommandLine record, and that into stored settings and a
 * queued conversion. Parsing only sorts the arguments and notes failures; setting ranges are
 * checked later, when the job's settings are built. Applying the record stores the accepted values
 * and, if there is an input, appends a job that carries those values itself. A settings file that
 * can't be written therefore yields a message and does not stop the job.
 */
#include "frontend/command_line.h"

#include <climits>
#include <optional>

#include "config/settings.h"
#include "config/settings_table.h"
#include "frontend/conversion_settings.h"

namespace docmint {

namespace {

// An optional '+' or '-' followed by decimal digits only; an empty digit run gives 0. Values
// beyond the range of int are held at its ends.
std::optional<int> parseInteger(const std::string &text) {
    size_t i = 0;
    bool negative = false;
    // A sign with nothing after it passes as well: "-" gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        // Growth stops once the value has passed INT_MAX, so the long long can't overflow however
        // long the text is. Later digits are still checked: "99999999999" ends up as 2147483647,
        // but "99999999999x" is refused.
        if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

// Options must match a whole argument, so "-f5" is not read as "-f 5" but goes to rest. Parsing
// carries on after a failure, which is only recorded in failed, and a repeated option overwrites
// the earlier value.
CommandLine parseCommandLine(const std::vector<std::string> &arguments) {
    CommandLine result;
    size_t i = 0;
    while (i < arguments.size()) {
        const std::string &arg = arguments[i];
        if (arg == "--") {
            // The "--" itself is dropped; what follows is kept as it stands, even if it looks like
            // an option.
            result.rest.insert(result.rest.end(), arguments.begin() + i + 1, arguments.end());
            break;
        }
        // At most one of the three pointers below is set, and it decides which branch handles the
        // argument.
        bool *flag = arg == "-q"                  ? &result.run.exitAfterConvert
                     : arg == "-m"                ? &result.run.runWithoutWindow
                     : arg == "-r"                ? &result.run.overwriteExisting
                     : arg == "-h" || arg == "-?" ? &result.help
                                                  : nullptr;
        int *integer = arg == "-f"   ? &result.firstPage
                       : arg == "-l" ? &result.lastPage
                       : arg == "-z" ? &result.zoom
                       : arg == "-b" ? &result.charSpaces
                                     : nullptr;
        // A path option takes whatever comes next, even an option: "-i -q" makes "-q" the input.
        std::string *text = arg == "-i" ? &result.input : arg == "-o" ? &result.output : nullptr;
        const bool hasNext = i + 1 < arguments.size();
        if (flag) {
            *flag = true;
            i += 1;
        } else if (integer) {
            std::optional<int> value = hasNext ? parseInteger(arguments[i + 1]) : std::nullopt;
            if (value) {
                *integer = *value;
                i += 2;
            } else {
                // Only the option is consumed, so the refused argument is looked at again in its
                // own right: in "-f -q" the "-q" still sets its flag, and in "-f abc" the "abc"
                // goes to rest. By contrast "-f -5" is a valid number.
                result.failed = true;
                i += 1;
            }
        } else if (text) {
            // A path is kept whole: cut short it would name another file. One longer than any
            // path the system accepts cannot name a file at all.
            if (hasNext && arguments[i + 1].size() <= kMaxPathOptionLength) {
                *text = arguments[i + 1];
                i += 2;
            } else {
                result.failed = true;
                i += 1;
            }
        } else {
            // Plain arguments and unknown options both land here, in their order and without
            // setting failed.
            result.rest.push_back(arg);
            i += 1;
        }
    }
    return result;
}

const std::string &usageText() {
    static const std::string text =
        "Usage: Docmint [Option] <PDF File> [<RTF File>]\r\n"
        "-f <page number> : First page to be converted\r\n"
        "-l <page number> : Last page to be converted\r\n"
        "-z <zoom ratio>  : Set zoom ratio when conversion, the range is from 50 to 200\r\n"
        "-b <space number>: Space between characters\r\n"
        "-q               : Exit after converting\r\n"
        "-m               : Run without window\r\n"
        "-r               : Overwrite an existing destination file without prompting to confirm\r\n"
        "-h or -?         : Print usage information\r\n"
        "-i <input PDF file name>   : PDF file will be converted\r\n"
        "-o <output RTF file name>  : RTF file will be generated\r\n"
        "\r\n"
        "For example      : \r\n"
        "\tDocmint -i c:\\a.pdf\r\n"
        "\tDocmint -i c:\\a.pdf -o c:\\a.doc\r\n"
        "\tDocmint -q -f 5 -l 8 -i c:\\a.pdf -o c:\\a.doc\r\n"
        "\tDocmint -q -f 1 -l 1 -i c:\\a.pdf -o c:\\a.rtfdocr\n"
        "\tDocmint -q -m -r -b 50 -f 1 -l 1 -i c:\\a.pdf -o c:\\a.doc\r\n";
    return text;
}

// Without an output path the name is made from the input path, which places the document beside
// the PDF.
std::string outputPathFor(const CommandLine &commandLine, DocumentType type) {
    return withDocumentExtension(
        commandLine.output.empty() ? commandLine.input : commandLine.output, type);
}

JobSettings jobSettingsOf(const CommandLine &commandLine) {
    JobSettings job;
    // A value the table entry does not accept leaves the field unset: a spacing of 250 is over the
    // limit of 200, so charSpaces stays empty.
    if (setting::kZoomRatio.accepts(commandLine.zoom)) job.zoomRatio = commandLine.zoom;
    if (setting::kCharSpaces.accepts(commandLine.charSpaces))
        job.charSpaces = commandLine.charSpaces;
    // Set in every case, so applyCommandLine can dereference it unchecked.
    job.pageRange = JobSettings::PageRange{};
    // Either end is enough to select pages, and both numbers pass through unchecked: a first page
    // of 0 with a last page of 8 gives the range 0 to 8.
    if (commandLine.firstPage != 0 || commandLine.lastPage != kAllPagesLast)
        job.pageRange = {true, commandLine.firstPage, commandLine.lastPage};
    return job;
}

// Does not look at help, failed or rest; the caller has to deal with those itself. Returns one
// message for each settings file that could not be written, and an empty list when all went well.
std::vector<std::string> applyCommandLine(const CommandLine &commandLine, JobQueue &queue) {
    JobSettings job = jobSettingsOf(commandLine);
    // Values outside a setting's range leave the stored value as it is.
    bool profileStored = true, configStored = true;
    if (job.zoomRatio) profileStored = writeInteger(setting::kZoomRatio, *job.zoomRatio);
    if (job.charSpaces) configStored = writeInteger(setting::kCharSpaces, *job.charSpaces);
    if (job.pageRange->selectedPages) {
        // The write stands to the left of && so that it runs even when an earlier one failed.
        profileStored = writeInteger(setting::kPageRangeType, 1) && profileStored;
        profileStored = writeInteger(setting::kPageFrom, job.pageRange->from) && profileStored;
        profileStored = writeInteger(setting::kPageTo, job.pageRange->to) && profileStored;
    } else {
        // Only the type goes back to all pages; the stored From and To keep their old numbers.
        profileStored = writeInteger(setting::kPageRangeType, 0) && profileStored;
    }
    // Without an input no job is queued, though the settings above have been stored all the same.
    if (!commandLine.input.empty()) {
        // The document is written in the type its name was made for.
        job.documentType = readDocumentType();
        queue.append(
            ConversionJob{commandLine.input, outputPathFor(commandLine, *job.documentType), job});
    }

    std::vector<std::string> failures;
    if (!profileStored) {
        failures.push_back("The page range and zoom could not be stored in '" +
                           profilePath().string() +
                           "'; this run converts with the command line's values.");
    }
    if (!configStored) {
        failures.push_back("The character spacing could not be stored in '" +
                           userConfigPath().string() +
                           "'; this run converts with the command line's value.");
    }
    return failures;
}

}  // namespace docmint
