// Text callbacks of the rendering device. Characters are not drawn yet; the marked-content
// stack is kept so that it never underflows (the engine reports the end of every sequence but
// not the start of one whose properties are a resource name).
#include "capture/rendering_device.h"

namespace docmint {

void RenderingDevice::updateFont(GfxState * /*state*/) {}

void RenderingDevice::beginString(GfxState * /*state*/, const GooString * /*s*/) {}

void RenderingDevice::endString(GfxState * /*state*/) {}

void RenderingDevice::drawChar(GfxState * /*state*/, double /*x*/, double /*y*/, double /*dx*/,
                               double /*dy*/, double /*originX*/, double /*originY*/,
                               CharCode /*code*/, int /*nBytes*/, const Unicode * /*u*/,
                               int /*uLen*/) {}

void RenderingDevice::beginMarkedContent(const char *name, Dict *properties) {
    markedContent.push_back(MarkedContentEntry{name != nullptr ? name : "", properties != nullptr});
}

void RenderingDevice::endMarkedContent(GfxState * /*state*/) {
    if (!markedContent.empty()) markedContent.pop_back();
}

}  // namespace docmint
