// The units of one page. The interchange file measures in output units: page pixels (PDF points)
// times ZoomRatio / 29, so one unit is 29/100 of a point of a document made ZoomRatio percent of
// the PDF's size, whatever the zoom. The document measures in twips (1/20 point), EMUs (1/12700
// point) and half-points. A page whose side is longer than word processors accept is scaled down
// whole, content and all; every conversion holds its result in the range they accept.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace docmint {

// Twips per output unit: 20 twips a point, 29/100 point a unit.
inline constexpr double kTwipsPerUnit = 20 * 29 / 100.0;
inline constexpr int64_t kTwipsPerPoint = 20;
inline constexpr int64_t kEmuPerTwip = 635;
// Page sides word processors accept, in twips: 0.1 to 22 inches.
inline constexpr int64_t kMinPageTwips = 144;
inline constexpr int64_t kMaxPageTwips = 31680;
// Positions further than this (twips) beyond the page are pulled in; they are off the page anyway.
inline constexpr int64_t kMaxOffsetTwips = 4 * kMaxPageTwips;
// Font sizes in half-points: 1 to 1638 points; a block without height gets 12 points.
inline constexpr int64_t kMinHalfPoints = 2;
inline constexpr int64_t kMaxHalfPoints = 3276;
inline constexpr int64_t kDefaultHalfPoints = 24;

inline int64_t clampTo(int64_t v, int64_t low, int64_t high) {
    return std::min(std::max(v, low), high);
}

struct PageUnits {
    // Below 1 for a page scaled down to fit.
    double shrink = 1;

    // A position or length in output units (fractions allowed), held near the page.
    int64_t twips(double units) const {
        return clampTo(std::llround(units * kTwipsPerUnit * shrink), -kMaxOffsetTwips,
                       kMaxOffsetTwips);
    }
    int64_t emu(double units) const { return twips(units) * kEmuPerTwip; }
    // A font size of `units` output units, in half-points.
    int64_t halfPoints(double units) const {
        if (units <= 0) return kDefaultHalfPoints;
        return clampTo(std::llround(units * kTwipsPerUnit * shrink / 10), kMinHalfPoints,
                       kMaxHalfPoints);
    }
};

}  // namespace docmint
