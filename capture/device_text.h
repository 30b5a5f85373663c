// Text state of the rendering device: its font objects, their cache and the stack of open
// marked-content sequences. The device keeps these as members; the text callbacks in
// device_text.cc work on them.
#pragma once

#include <string>

namespace docmint {

// The device's object for one PDF font at one size and orientation.
class DeviceFont;

// The device's fonts, emptied at every document start.
class DeviceFontCache {
public:
    void clear() {}
};

// One open marked-content sequence: its tag and whether it came with properties.
struct MarkedContentEntry {
    std::string tag;
    bool hasProperties = false;
};

}  // namespace docmint
