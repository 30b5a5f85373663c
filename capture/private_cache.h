// The user's private cache folder, where the library writes files of its own choosing (the JPEG
// export's image files, the outline file): $XDG_CACHE_HOME/docmint, by default ~/.cache/docmint.
// It is created with mode 0700 when missing, and taken only when it is a real folder (not a
// symbolic link) of the user's; its mode is narrowed to 0700, so nobody else can read what is in
// it or put links there.
#pragma once

#include <filesystem>
#include <optional>

namespace docmint {

// The folder, or nothing when it cannot be made or is refused.
std::optional<std::filesystem::path> privateCacheDirectory();

}  // namespace docmint
