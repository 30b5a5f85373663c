// The links the rendering device collects while a page is interpreted.
#pragma once

#include <cstdint>
#include <string>

namespace docmint {

// One link of a page: its rectangle in device pixels and the text naming its target.
struct HtmLink {
    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t yMin = 0;
    int32_t yMax = 0;
    std::string target;
};

}  // namespace docmint
