// The units of one page: the interchange file measures in output units (1/pageDpi inch); the
// document measures in twips (1/1440 inch), EMUs (1/914400 inch) and half-points. Every
// conversion holds its result in the range word processors accept.
#pragma once

#include "interchange/page_layout.h"

#include <algorithm>
#include <cstdint>

namespace docmint {

// A page head without a usable resolution is taken at this one (dots per inch).
inline constexpr int32_t kDefaultDpi = 300;
inline constexpr int64_t kTwipsPerInch = 1440;
inline constexpr int64_t kEmuPerInch = 914400;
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
    int64_t dpi = kDefaultDpi;
    explicit PageUnits(int32_t pageDpi) : dpi(pageDpi > 0 ? pageDpi : kDefaultDpi) {}

    // A position or length, held within kMaxOffsetTwips of the page.
    int64_t twips(int64_t v) const {
        return clampTo(v * kTwipsPerInch / dpi, -kMaxOffsetTwips, kMaxOffsetTwips);
    }
    // A page side; `fallback` (output units) stands in for a side that is not positive.
    int64_t pageTwips(int32_t v, int32_t fallback) const {
        return clampTo((v > 0 ? v : fallback) * kTwipsPerInch / dpi, kMinPageTwips, kMaxPageTwips);
    }
    // The page's side with the default page's side for one that is not positive.
    int64_t pageWidthTwips(int32_t v) const { return pageTwips(v, PageLayout{}.width); }
    int64_t pageHeightTwips(int32_t v) const { return pageTwips(v, PageLayout{}.height); }
    int64_t emu(int64_t v) const { return v * kEmuPerInch / dpi; }
    // A text height as a font size.
    int64_t halfPoints(int32_t height) const {
        if (height <= 0) return kDefaultHalfPoints;
        return clampTo((static_cast<int64_t>(height) * 144 + dpi / 2) / dpi, kMinHalfPoints,
                       kMaxHalfPoints);
    }
};

}  // namespace docmint
