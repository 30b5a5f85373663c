// Reading and writing a whole run of bytes at a place in a file, through the short transfers and
// interruptions the system may give.
#pragma once

#include <cstddef>
#include <cstdint>

namespace docmint {

// False at the end of the file or on an error.
bool readWholeAt(int fd, uint64_t offset, void *out, size_t size);
// False on an error (a full disk, say).
bool writeWholeAt(int fd, uint64_t offset, const void *data, size_t size);

}  // namespace docmint
