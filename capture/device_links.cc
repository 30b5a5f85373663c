// Link handling of the rendering device: links are not collected yet.
#include "capture/rendering_device.h"

namespace docmint {

void RenderingDevice::processLink(AnnotLink * /*link*/) {}

}  // namespace docmint
