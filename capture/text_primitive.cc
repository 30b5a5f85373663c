// The text primitive of the capture surface. For now it only checks its graphics state; runs
// are neither recorded nor painted yet.
#include "capture/capture_surface.h"

namespace docmint {

int32_t CaptureSurface::drawText(GfxState *state, const Region * /*clip*/, int32_t /*unused1*/,
                                 int32_t /*x*/, int32_t /*y*/, int32_t /*advance*/,
                                 int32_t /*unused2*/, const uint16_t * /*units*/,
                                 int32_t /*count*/) {
    if (state == nullptr) return -1;
    return 0;
}

}  // namespace docmint
