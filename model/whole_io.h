// Reading and writing a whole run of bytes at a place in a file, through the short transfers and
// interruptions the system may give; and the files without a name that the writer keeps what it
// made ahead in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace docmint {

// False at the end of the file or on an error.
bool readWholeAt(int fd, uint64_t offset, void *out, size_t size);
// False on an error (a full disk, say).
bool writeWholeAt(int fd, uint64_t offset, const void *data, size_t size);

// A new file without a name in `folder` (the current folder when empty), read and written, that
// vanishes when closed: a named one removed at once on a file system without nameless files. -1
// when neither can be made.
int openNamelessFile(const std::filesystem::path &folder);

}  // namespace docmint
