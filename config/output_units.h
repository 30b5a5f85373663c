// The numbers the layout, the document writer and the front end must agree on: how the interchange
// file's output units relate to the PDF's page, and where the layout puts a text block against
// its glyphs. Each side takes them from here, so that they cannot drift apart.
#pragma once

#include <cstdint>

namespace docmint {

// The conversion's zoom (ZoomRatio, percent of the PDF's size): its default and the range every
// program keeps it within.
inline constexpr int kDefaultZoom = 100;
inline constexpr int kMinZoom = 50;
inline constexpr int kMaxZoom = 200;

// Output units per page pixel are ZoomRatio / kZoomDivisor: one unit is 29/100 of a point of a
// document made ZoomRatio percent of the PDF's size.
inline constexpr double kZoomDivisor = 29;

// With text boxes off the layout makes the page this much taller than the PDF's, since flowing
// text needs more room than the PDF's own page; the writer takes it back.
inline constexpr double kFlowingPageStretch = 1.2;

// A text block's top edge lies this many running heights (em) above its first baseline.
inline constexpr double kBlockTopEms = 1.5;

// A text block's left edge lies its running height divided by this (whole pixels) right of its
// first glyph, so that the glyph lands where a frame starts its text.
inline constexpr int64_t kBlockLeftInsetDivisor = 3;

}  // namespace docmint
