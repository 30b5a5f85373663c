/*
 * Clears layout switches whose master switch is off.
 */
#include "layout/layout_settings.h"

namespace docmint {

LayoutSettings effectiveSettings(LayoutSettings raw) {
    if (!raw.useTextBox) raw.mergeRows = false;
    // Must come second, so useTextBox off clears both.
    if (!raw.mergeRows) raw.deleteLineBreaks = false;
    return raw;
}

}  // namespace docmint
