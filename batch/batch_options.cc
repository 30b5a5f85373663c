/*
 * Turns the words of a command line into a BatchOptions value, or into a message about the first
 * thing wrong with it, and supplies the usage text and a core count. The words go through
 * getopt_long one option at a time; numbers pass through wholeNumber or seconds, which answer
 * nullopt for anything but plain digits in range, and the switch turns that into a message. The
 * words left over are the inputs and, last, the output folder. Checks that involve several options
 * come after the loop. Parsing resets getopt's global state, so two threads must not parse at
 * once.
 */
#include "batch/batch_options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <getopt.h>
#include <sched.h>

#include "config/settings_table.h"

namespace docmint::batch {

namespace {

// Most workers one run starts: far more than any machine has cores, and few enough that every
// worker's pipes fit in the descriptors a process may open.
constexpr long kMostJobs = 256;
// Longest timeout, in seconds (a week): a longer one is a mistake rather than a wish.
constexpr double kLongestTimeoutSeconds = 7 * 24 * 3600.0;
// Largest memory limit, in megabytes (1 TiB).
constexpr long kMostMemoryMegabytes = 1024L * 1024;
// Largest number of shards.
constexpr long kMostShards = 1000000;

// A whole decimal number in low..high, nothing else.
std::optional<long> wholeNumber(const char *text, long low, long high) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    // strtol would also take leading blanks and a sign, so the characters are checked first: "+5",
    // " 5" and "5k" are refused, while "007" passes and gives 7.
    for (const char *c = text; *c != '\0'; ++c)
        if (*c < '0' || *c > '9') return std::nullopt;
    // strtol reports overflow through errno but does not clear it on success, so an old value left
    // there would refuse a good number.
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return std::nullopt;
    return value;
}

// A positive decimal number of seconds: digits with at most one point.
std::optional<double> seconds(const char *text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    int points = 0, digits = 0;
    // Keeps out forms that strtod would read, such as "1e3", "0x10", "inf" and "nan".
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c == '.')
            ++points;
        else if (*c >= '0' && *c <= '9')
            ++digits;
        else
            return std::nullopt;
    }
    // "2.5", ".5" and "5." pass; "." has no digit and "1.2.3" has two points, so both are refused.
    if (points > 1 || digits == 0) return std::nullopt;
    const double value = std::strtod(text, nullptr);
    // "0.0" gets through the digit test and is refused here; 604800 is the longest value taken.
    if (!(value > 0) || value > kLongestTimeoutSeconds) return std::nullopt;
    return value;
}

// Codes for the options without a short letter. Starting at 1000 keeps them clear of the character
// codes 'j', 'h', ':' and '?'.
enum LongOnly {
    kTimeout = 1000,
    kMemory,
    kReport,
    kResume,
    kShard,
    kTextBoxes,
    kZoom,
    kFirst,
    kLast,
    kType,
};

}  // namespace

// Reading goes on after a bad option, so a later --help is still noticed; a repeated option takes
// its last good value. Callers must look at help and error before the other fields: after an
// error, inputs can still end with the output folder while outputFolder is empty.
ParsedOptions parseBatchOptions(const std::vector<std::string> &arguments) {
    ParsedOptions parsed;
    BatchOptions &options = parsed.options;
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    // getopt_long skips argv[0], so a program name has to stand there.
    words.push_back("docmint-batch");
    words.insert(words.end(), arguments.begin(), arguments.end());
    // getopt_long wants writable pointers and reorders them, so argv points into the copies in
    // words. Adding to words from here on could reallocate it and leave the pointers dangling.
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    static const option longOptions[] = {
        {"jobs", required_argument, nullptr, 'j'},
        {"timeout", required_argument, nullptr, kTimeout},
        {"memory", required_argument, nullptr, kMemory},
        {"report", required_argument, nullptr, kReport},
        {"resume", no_argument, nullptr, kResume},
        {"shard", required_argument, nullptr, kShard},
        {"text-boxes", no_argument, nullptr, kTextBoxes},
        {"zoom", required_argument, nullptr, kZoom},
        {"first", required_argument, nullptr, kFirst},
        {"last", required_argument, nullptr, kLast},
        {"type", required_argument, nullptr, kType},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // getopt keeps its place in globals: start afresh, and let it print nothing ("+" would stop at
    // the first input; GNU order lets options follow the inputs, as users expect).
    optind = 0;
    opterr = 0;
    const int argc = static_cast<int>(argv.size()) - 1;
    // Later calls change nothing, so the message is about the first bad option.
    auto fail = [&](std::string message) {
        if (parsed.error.empty()) parsed.error = std::move(message);
    };
    // The leading ':' in the option string makes a missing value come back as ':' and an unknown
    // option as '?'; without it both would be '?'.
    for (int c; (c = getopt_long(argc, argv.data(), ":j:h", longOptions, nullptr)) != -1;) {
        const std::string name = c == kFirst ? "--first" : "--last";
        switch (c) {
            case 'j':
                if (auto n = wholeNumber(optarg, 1, kMostJobs))
                    options.jobs = static_cast<int>(*n);
                else
                    fail("-j takes a number of workers from 1 to " + std::to_string(kMostJobs));
                break;
            case kTimeout:
                if (auto s = seconds(optarg))
                    options.timeoutSeconds = *s;
                else
                    fail("--timeout takes a number of seconds above 0, such as 30 or 2.5");
                break;
            case kMemory:
                if (auto mb = wholeNumber(optarg, 1, kMostMemoryMegabytes))
                    options.memoryMegabytes = *mb;
                else
                    fail("--memory takes a whole number of megabytes above 0");
                break;
            case kReport:
                // An empty reportPath stands for no report, so an empty name would silently turn
                // the report off.
                if (*optarg == '\0')
                    fail("--report takes a file name");
                else
                    options.reportPath = optarg;
                break;
            case kResume:
                options.resume = true;
                break;
            case kShard: {
                const std::string text = optarg;
                const size_t slash = text.find('/');
                const std::string k = text.substr(0, slash);
                const std::string n = slash == std::string::npos ? "" : text.substr(slash + 1);
                // N is read first because it bounds K. "2/4" gives count 4, so K may be 0 to 3 and
                // index is 2; "4/4" is refused. Without a slash n is empty, and in "1/2/3" it is
                // "2/3"; wholeNumber refuses both.
                auto count = wholeNumber(n.c_str(), 1, kMostShards);
                auto index = count ? wholeNumber(k.c_str(), 0, *count - 1) : std::nullopt;
                if (index && count) {
                    options.shardIndex = static_cast<int>(*index);
                    options.shardCount = static_cast<int>(*count);
                } else {
                    fail(
                        "--shard takes K/N: N shards, and this run's K from 0 to N-1, such as 2/4");
                }
                break;
            }
            case kTextBoxes:
                options.textBoxes = true;
                break;
            case kZoom:
                if (auto z = wholeNumber(optarg, setting::kZoomRatio.low, setting::kZoomRatio.high))
                    options.zoom = static_cast<int>(*z);
                else
                    fail("--zoom takes a percentage from " +
                         std::to_string(setting::kZoomRatio.low) + " to " +
                         std::to_string(setting::kZoomRatio.high));
                break;
            case kFirst:
            case kLast:
                // The upper bound makes sure the value fits the int it is cast to.
                if (auto page = wholeNumber(optarg, 1, INT_MAX))
                    (c == kFirst ? options.firstPage : options.lastPage) = static_cast<int>(*page);
                else
                    fail(name + " takes a page number from 1 on");
                break;
            case kType:
                if (std::string(optarg) == "doc")
                    options.type = DocumentType::Doc;
                else if (std::string(optarg) == "docx")
                    options.type = DocumentType::Docx;
                else
                    fail("--type takes doc or docx");
                break;
            case 'h':
                options.help = true;
                break;
            case ':':
                fail(std::string(argv[optind - 1]) + " needs a value");
                break;
            default:
                fail("unknown option " + std::string(argv[optind - 1]));
                break;
        }
    }
    // getopt_long has moved the words that are not options to the end of argv, so "a.pdf -j 4 out"
    // leaves a.pdf and out here.
    for (int i = optind; i < argc; ++i) options.inputs.emplace_back(argv[i]);
    // Help needs no inputs, so the checks below are passed over.
    if (options.help) return parsed;
    if (parsed.error.empty()) {
        if (options.inputs.size() < 2) {
            fail("name at least one PDF file or folder, and the output folder last");
        } else {
            options.outputFolder = options.inputs.back();
            options.inputs.pop_back();
        }
    }
    // Equal numbers are allowed; --first 5 --last 3 is refused.
    if (options.firstPage && options.lastPage && *options.lastPage < *options.firstPage)
        fail("--last is before --first");
    if (options.resume && options.reportPath.empty())
        fail("--resume reads the report of the earlier run: name it with --report");
    return parsed;
}

// Built on the first call and kept until the program ends, so the reference stays valid. Ranges
// and defaults are written out by hand: the 50 to 200 of --zoom does not follow
// setting::kZoomRatio and must be changed along with it.
const std::string &batchUsageText() {
    static const std::string text =
        "Usage: docmint-batch [OPTION]... INPUT... OUTPUT-FOLDER\n"
        "Converts PDF files, and every PDF file in the folders named, into Word documents under\n"
        "OUTPUT-FOLDER, each with its path relative to the folder it was found in. Each file is\n"
        "converted by a docmint process of its own; a file that fails leaves the others alone.\n"
        "\n"
        "  -j, --jobs N       convert N files at once (default: one per processor core)\n"
        "      --timeout S    stop a file's conversion after S seconds; the file fails\n"
        "      --memory MB    stop a file's conversion when it holds more than MB megabytes\n"
        "      --report FILE  write one JSON line per file: path, status, pages, time, memory\n"
        "      --resume       skip the files FILE says are done whose document is newer than\n"
        "                     the PDF\n"
        "      --shard K/N    convert only every N-th file of the sorted list, from the K-th\n"
        "                     (K counts from 0), to spread a folder over N runs\n"
        "      --text-boxes   put text in text boxes to fix its place\n"
        "      --zoom Z       make the documents Z percent of the PDF's size (50 to 200)\n"
        "      --first N      convert from page N on\n"
        "      --last N       convert up to page N\n"
        "      --type T       doc (the default) or docx\n"
        "  -h, --help         print this text\n"
        "\n"
        "Exit status: 0 when every file was converted, 1 for a wrong command line, 2 when\n"
        "nothing could start, 3 when some files failed (the report says which).\n";
    return text;
}

// Counts the cores in the affinity mask, so a run held to 4 of 64 cores by taskset gets 4. If the
// mask cannot be read the answer is 1, which still lets one worker start.
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return 1;
}

}  // namespace docmint::batch
