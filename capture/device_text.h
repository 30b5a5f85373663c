// Text state of the rendering device: its font objects (device_font.h) and the stack of open
// marked-content sequences. The device keeps these as members; the text callbacks in
// device_text.cc work on them.
#pragma once

#include "capture/device_font.h"

#include <string>

namespace docmint {

// One open marked-content sequence: its tag and whether it came with properties.
struct MarkedContentEntry {
    std::string tag;
    bool hasProperties = false;
};

}  // namespace docmint
