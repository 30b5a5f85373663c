// The files of a batch: the PDF files named and those found in the folders named, each with the
// document it becomes under the output folder, in one sorted list that every run of the same
// command line makes alike (so that shards of it never overlap).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace docmint::batch {

struct BatchFile {
    std::string pdf;       // the PDF's path: the input as given, then the path within the folder
    std::string document;  // relative to the output folder
    // Why the file cannot be converted (a missing input, a name two files would share); empty
    // when it can.
    std::string problem;
};

// Walks the inputs in the order given. A file named is taken whatever its name; in a folder, every
// file whose name ends in ".pdf" (in any case) is taken, folder by folder in byte order of the
// names, subfolders included. Symbolic links in a folder are taken when they lead to a file inside
// that folder's tree; links to folders are not followed (they would repeat the tree or leave it).
// A folder that cannot be read is named with its problem in place of its files. The document of a
// file is its path within the folder named (its name alone for a file named) with `extension`
// (".doc", ".docx") in place of the PDF's. A second file whose document would be one the list
// already holds gets that as its problem.
std::vector<BatchFile> listBatchFiles(const std::vector<std::string> &inputs,
                                      const std::string &extension);

// The files of shard `index` of `count`: the index-th, then every count-th after it.
std::vector<BatchFile> shardOf(const std::vector<BatchFile> &files, int index, int count);

// `path` with the extension of its file name (from the last dot on, if any) replaced.
std::string withExtension(const std::string &path, const std::string &extension);

}  // namespace docmint::batch
