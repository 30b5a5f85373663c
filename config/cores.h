// Whether the conversion may use a second processor core: scrivex follows the conversion, reading
// each page as docmint writes it, and reads the next page and encodes the next picture of a page
// on a second thread while it writes one. Setting the environment variable DOCMINT_ONE_CORE to 1
// keeps both programs to the thread that calls them, for comparisons and for machines where a
// second thread does not pay. The documents are the same byte for byte either way.
#pragma once

#include <cstdlib>
#include <cstring>

namespace docmint {

inline bool oneCoreRequested() {
    const char *value = std::getenv("DOCMINT_ONE_CORE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace docmint
