// Page pixels to output units: the value times the layout scale in double precision, truncated
// toward zero. Results beyond the 32-bit range are held at its ends (and a NaN gives 0) so that
// absurd coordinates from a damaged page can never overflow a record field.
#pragma once

#include "model/bytes.h"

#include <cstdint>

namespace docmint::layout {

inline int32_t scaleTrunc(double v, float layoutScale) {
    return saturatingTrunc(v * static_cast<double>(layoutScale));
}

}  // namespace docmint::layout
