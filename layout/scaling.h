// Page pixels to output units: the value times the layout scale in double precision, truncated
// toward zero. Results beyond the 32-bit range are held at its ends (and a NaN gives 0) so that
// absurd coordinates from a damaged page can never overflow a record field.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace docmint::layout {

inline int32_t truncToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);  // conversion truncates toward zero
}

inline int32_t scaleTrunc(double v, float layoutScale) {
    return truncToInt32(v * static_cast<double>(layoutScale));
}

}  // namespace docmint::layout
