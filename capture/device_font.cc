/*
 * Keeps the device fonts in a list searched from the front by font reference and matrix. A hit
 * moves to the front and a miss is inserted there, so the back holds the entry unused for longest.
 */
#include "capture/device_font.h"

#include "capture/engine_errors.h"

#include <poppler/GfxFont.h>
#include <poppler/goo/GooString.h>

namespace docmint {

namespace {

// Exact comparison: the slightest difference in scale makes a separate entry.
bool matches(const DeviceFont &f, const Ref &ref, double m11, double m12, double m21, double m22) {
    return f.fontRef == ref && f.m11 == m11 && f.m12 == m12 && f.m21 == m21 && f.m22 == m22;
}

}  // namespace

const DeviceFont *DeviceFontCache::lookup(const GfxFont &font, double m11, double m12, double m21,
                                          double m22) {
    const Ref ref = *font.getID();
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
        if (matches(*it, ref, m11, m12, m21, m22)) {
            if (it != fonts_.begin()) {
                // Splicing relinks the node without copying it, so pointers handed out earlier
                // stay valid until their entry is evicted or the cache cleared.
                fonts_.splice(fonts_.begin(), fonts_, it);
            }
            return &fonts_.front();
        }
    }
    // Returning before the insertion means a composite font takes no slot, and its diagnostic is
    // raised again on each such lookup.
    if (font.isCIDFont()) {
        // No display font is configured for any character collection.
        const GooString *collection = static_cast<const GfxCIDFont &>(font).getCollection();
        if (collection) {
            raiseEngineDiagnostic("Couldn't find a font for the '" + collection->toStr() +
                                  "' character collection");
        }
        return nullptr;
    }
    if (fonts_.size() >= kCapacity) {
        fonts_.pop_back();
    }
    fonts_.push_front(DeviceFont{ref, m11, m12, m21, m22});
    return &fonts_.front();
}

}  // namespace docmint
