// Text state of the rendering device: its font objects (device_font.h). The device keeps them as
// members; the text callbacks in device_text.cc work on them. The marked-content stack lives with
// the run-font rules (run_font.h).
#pragma once

#include "capture/device_font.h"
