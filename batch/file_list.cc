/*
 * Turns the inputs of a command line into one ordered list of PDF files, each with the document it
 * becomes. listBatchFiles takes the inputs in turn: a folder goes to walkFolder, which calls
 * itself for subfolders and appends to the shared vector in Walk, and another existing path is
 * added directly. What cannot be read or found becomes an entry with a problem instead of stopping
 * the listing. Clashing documents are marked last, once the whole list is there, and shardOf picks
 * from such a list by position alone.
 */
#include "batch/file_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include <strings.h>

namespace docmint::batch {

namespace fs = std::filesystem;

namespace {

constexpr const char *kPdfExtension = ".pdf";

bool hasPdfName(const fs::path &path) {
    const std::string name = path.filename().string();
    const size_t length = std::strlen(kPdfExtension);
    // The name must be longer than the extension, so a file called just ".pdf" is not taken, while
    // "a.PDF" is.
    return name.size() > length &&
           strcasecmp(name.c_str() + name.size() - length, kPdfExtension) == 0;
}

// True when `inner` is `outer` or lies below it (both made absolute without links).
bool liesWithin(const fs::path &inner, const fs::path &outer) {
    // Compared component by component, not as text: "/in/ab" begins with the letters of "/in/a"
    // but does not lie within it.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

struct Walk {
    const std::string &extension;
    std::vector<BatchFile> &files;
};

// Adds the PDF files of `folder` (shown as `shown`, at `relative` within the input) and of its
// subfolders, in byte order of the names.
void walkFolder(const Walk &walk, const fs::path &root, const fs::path &folder,
                const std::string &shown, const fs::path &relative) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        walk.files.push_back({shown, "", "cannot read the folder: " + error.message()});
        return;
    }
    std::vector<fs::directory_entry> sorted;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) break;
        sorted.push_back(*entries);
    }
    // A directory is read in no particular order, so sharding depends on this sort. A subfolder's
    // files stand where its name sorts: folder "a" comes before "a.pdf", and so does "a/z.pdf".
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    for (const fs::directory_entry &entry : sorted) {
        const std::string name = entry.path().filename().string();
        const std::string entryShown =
            shown.empty() || shown.back() == '/' ? shown + name : shown + "/" + name;
        std::error_code kindError;
        // The entry itself is looked at, not what it links to, so a link to a folder is never
        // walked and links cannot lead the recursion in circles.
        const fs::file_status own = entry.symlink_status(kindError);
        if (kindError) continue;
        if (fs::is_directory(own)) {
            walkFolder(walk, root, entry.path(), entryShown, relative / name);
            continue;
        }
        if (!hasPdfName(entry.path())) continue;
        if (fs::is_symlink(own)) {
            // Taken only when it leads to a file within the tree.
            const fs::path target = fs::canonical(entry.path(), kindError);
            if (kindError || !liesWithin(target, root) || !fs::is_regular_file(target, kindError))
                continue;
        } else if (!fs::is_regular_file(own)) {
            continue;  // a FIFO or a device would block or never end
        }
        walk.files.push_back(
            {entryShown, withExtension((relative / name).string(), walk.extension), ""});
    }
}

}  // namespace

std::string withExtension(const std::string &path, const std::string &extension) {
    // Only a dot after the first character of the file name starts an extension: "a.b/c" has its
    // dot in the folder part and becomes "a.b/c.doc", and "x/.pdf" becomes "x/.pdf.doc".
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    const size_t baseEnd = dot != std::string::npos && dot > nameStart ? dot : path.size();
    return path.substr(0, baseEnd) + extension;
}

std::vector<BatchFile> listBatchFiles(const std::vector<std::string> &inputs,
                                      const std::string &extension) {
    std::vector<BatchFile> files;
    const Walk walk{extension, files};
    for (const std::string &input : inputs) {
        std::error_code error;
        const fs::file_status status = fs::status(input, error);
        if (error || !fs::exists(status)) {
            files.push_back({input, "", "no such file or folder"});
        } else if (fs::is_directory(status)) {
            // The root is made canonical because walkFolder compares it with canonical link
            // targets; the paths shown still begin with the input as given.
            const fs::path root = fs::canonical(input, error);
            if (error)
                files.push_back({input, "", "cannot read the folder: " + error.message()});
            else
                walkFolder(walk, root, input, input, "");
        } else {
            files.push_back(
                {input, withExtension(fs::path(input).filename().string(), extension), ""});
        }
    }
    // Two files that would write one document: the first keeps it.
    std::set<std::string> documents;
    for (BatchFile &file : files) {
        // Entries with a problem so far have an empty document, and without this skip the second
        // of them would be marked as a clash.
        if (!file.problem.empty()) continue;
        if (!documents.insert(file.document).second)
            file.problem = "another file of the batch has the same document, " + file.document;
    }
    return files;
}

std::vector<BatchFile> shardOf(const std::vector<BatchFile> &files, int index, int count) {
    std::vector<BatchFile> shard;
    // A count of 0 would keep the loop below from ever advancing. With index 1 and count 3, seven
    // files give those at positions 1 and 4.
    if (count < 1 || index < 0) return shard;
    for (size_t i = static_cast<size_t>(index); i < files.size(); i += static_cast<size_t>(count))
        shard.push_back(files[i]);
    return shard;
}

}  // namespace docmint::batch
