// The rendering device's own font objects. They carry no drawing information: what matters is
// whether the current PDF font has one, because glyph positions are rounded for a font that has
// one and truncated for a font that has none. Simple fonts always get one; composite (CID) fonts
// never do, since no display font is configured for any character collection.
#pragma once

#include <list>

#include <poppler/Object.h>

class GfxFont;

namespace docmint {

// One PDF font at one size and orientation.
struct DeviceFont {
    Ref fontRef{};
    double m11 = 0, m12 = 0, m21 = 0, m22 = 0;  // the font matrix it was made for
};

// At most 64 device fonts, most recently used first.
class DeviceFontCache {
public:
    static constexpr size_t kCapacity = 64;

    // The device font of the engine font at this matrix, made when missing; null for a font that
    // gets none (composite fonts, after the "Couldn't find a font for the '%s' character
    // collection" diagnostic when the font names a collection).
    const DeviceFont *lookup(const GfxFont &font, double m11, double m12, double m21, double m22);

    void clear() { fonts_.clear(); }
    size_t size() const { return fonts_.size(); }

private:
    std::list<DeviceFont> fonts_;
};

}  // namespace docmint
