/*
 * Checks the arithmetic that turns PDF images into pixels, using small inputs whose results can be
 * worked out by hand: colours to bytes, matrices to device rectangles, packed bits and samples to
 * values, and rows to whole pictures. Pixels are four bytes, blue, green, red and a zero. A
 * Reduction, made of a step and the kept width and height, links the later parts: reduceToFit
 * chooses it, maskRowPixels and subsamplePixels apply it, and PictureRows carries it into
 * assemblePicture, which orders and pads the rows. The tests share no state and can run in any
 * order.
 */
#include "capture/image_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace docmint {
namespace {

// The width is that of the buffer, not of the source image, so a reduced row has to be read with
// its reduced width. Nothing is range-checked here.
std::array<uint8_t, 4> pixelAt(const std::vector<uint8_t> &pixels, int width, int x, int row) {
    std::array<uint8_t, 4> p;
    std::memcpy(p.data(), pixels.data() + (static_cast<size_t>(row) * width + x) * 4, 4);
    return p;
}

// Both conversions are consistent with scaling to 0..65535 and keeping the high byte. For 0.25 the
// product is 16383.75: truncated it is 0x3FFF, byte 63, and rounded it is 0x4000, byte 64. Values
// outside 0..1 are held at the ends.
TEST(ImagePixels, ColourBytesTruncateButSamplesRound) {
    struct Case {
        double c;
        uint8_t component, sample;
    } cases[] = {
        {0.0, 0, 0},  {1.0, 255, 255}, {0.5, 127, 128},         {0.25, 63, 64},
        {-3.0, 0, 0}, {7.0, 255, 255}, {255.7 / 65535.0, 0, 1},  // 255.7 truncates to 255 (byte 0)
                                                                 // but rounds to 256 (byte 1)
    };
    for (const auto &c : cases) {
        EXPECT_EQ(componentByte(c.c), c.component) << c.c;
        EXPECT_EQ(sampleComponentByte(c.c), c.sample) << c.c;
    }
    // The half-step: 0.5 × 65535 = 32767.5 truncates to 127 but rounds to 128.
    EXPECT_EQ(imageMaskColor(1.0, 0.5, 0.0), 0x00007FFFu);
    // Blue lands in bits 16 to 23 and red in the lowest byte, the reverse of the byte order in a
    // stored pixel's usual hex notation.
    EXPECT_EQ(imageMaskColor(0, 0, 1), 0x00FF0000u);
}

TEST(ImagePixels, WhiteIsNudgedOffWhite) {
    // Only full white is replaced by the special colour; black, at the other end, passes through
    // unchanged.
    EXPECT_EQ(imageMaskColor(1, 1, 1), kVisibleWhiteMaskColor);
    EXPECT_EQ(imageMaskColor(0, 0, 0), 0u);

    uint8_t pixel[4];
    storeSamplePixel(pixel, 1, 1, 1);
    EXPECT_EQ((std::array<uint8_t, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}),
              (std::array<uint8_t, 4>{250, 255, 255, 0}));  // blue, green, red
    // Green shows that stored samples use the rounding conversion: 0.5 becomes 128 here, where a
    // mask colour would get 127.
    storeSamplePixel(pixel, 1, 0.5, 0);
    EXPECT_EQ((std::array<uint8_t, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}),
              (std::array<uint8_t, 4>{0, 128, 255, 0}));
    // The colour key pixel carries its 250 in the red byte, while a nudged white sample has it in
    // the blue one, so the two can be told apart from each other and from plain white.
    storeColorKeyPixel(pixel);
    EXPECT_EQ((std::array<uint8_t, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}),
              (std::array<uint8_t, 4>{255, 255, 250, 0}));
}

TEST(ImagePixels, ColorKeyRangesAreInclusivePerComponent) {
    // The ranges are pairs of lowest and highest value for each component: 10 to 20, exactly 0,
    // and 200 to 255. A sample matches only when each component lies in its own pair.
    const int ranges[] = {10, 20, 0, 0, 200, 255};
    const uint8_t inside[] = {10, 0, 255}, edge[] = {20, 0, 200}, outside[] = {21, 0, 220},
                  second[] = {15, 1, 220};
    EXPECT_TRUE(colorKeyMatches(inside, 3, ranges));
    EXPECT_TRUE(colorKeyMatches(edge, 3, ranges));
    EXPECT_FALSE(colorKeyMatches(outside, 3, ranges));
    // The first and third components fit, but 1 lies outside the range 0 to 0, and one miss is
    // enough.
    EXPECT_FALSE(colorKeyMatches(second, 3, ranges));
}

// Device matrices as the engine builds them for a page 200 pixels high (y flipped): an image of
// w × h placed with its lower left corner at (x, y) in page space.
struct MaskCase {
    const char *name;
    // The six numbers a b c d e f take the unit square to the page: x' = a*x + c*y + e and y' =
    // b*x + d*y + f, with y' growing downwards.
    double ctm[6];
    bool rotated, upright;
    DeviceRect dest;
};

// In the first case x runs from 10 to 50 and y from 170 up to 150, which gives 40 x 20 at (10,
// 150). The case at the bottom spans rows 190 to 210 of a page 200 high, so 10 rows remain. The
// flipped and turned cases start one row lower than their plain extent, at 151 and 111.
TEST(ImagePixels, MaskPlacement) {
    const MaskCase cases[] = {
        {"upright page image", {40, 0, 0, -20, 10, 200 - 30}, false, false, {10, 150, 40, 20}},
        {"flipped vertically", {40, 0, 0, 20, 10, 150}, false, true, {10, 151, 40, 20}},
        // x −20 rounds to −19 (add one half, truncate toward zero): 21 pixels stay on the page.
        {"half off the left", {40, 0, 0, -20, -20, 170}, false, false, {0, 150, 21, 20}},
        {"half off the bottom", {40, 0, 0, -20, 10, 210}, false, false, {10, 190, 40, 10}},
        // A quarter turn: the mask's x axis runs up the page.
        {"quarter turn", {0, -40, -20, 0, 50, 150}, true, false, {30, 111, 20, 40}},
    };
    for (const auto &c : cases) {
        auto placement = placeImageMask(c.ctm, 100, 200);
        ASSERT_TRUE(placement) << c.name;
        EXPECT_EQ(placement->rotated, c.rotated) << c.name;
        EXPECT_EQ(placement->upright, c.upright) << c.name;
        EXPECT_EQ(placement->dest.x, c.dest.x) << c.name;
        EXPECT_EQ(placement->dest.y, c.dest.y) << c.name;
        EXPECT_EQ(placement->dest.width, c.dest.width) << c.name;
        EXPECT_EQ(placement->dest.height, c.dest.height) << c.name;
    }
}

TEST(ImagePixels, MaskPlacementDropsSingularTinyAndOffPage) {
    // Each matrix fails for another reason: a determinant of only 1e-8, a left edge at 500 on a
    // page 100 wide, rows from -50 to -30 above the page, and no height at all.
    const double singular[] = {1e-4, 0, 0, 1e-4, 10, 10};
    const double offPage[] = {40, 0, 0, -20, 500, 100};
    const double above[] = {40, 0, 0, -20, 10, -30};
    const double flat[] = {40, 0, 0, 0, 10, 10};
    for (const double *ctm : {singular, offPage, above, flat}) {
        EXPECT_FALSE(placeImageMask(ctm, 100, 200));
    }
    // The side passes the range of any integer type, so it has to be limited before conversion.
    // What remains is the page's full width of 100.
    const double huge[] = {1e300, 0, 0, -1e300, 0, 0};
    auto placement = placeImageMask(huge, 100, 200);  // clamped, never overflows
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->dest.width, 100);
}

// Images cover one more pixel each way than masks with the same matrix: x from 10 to 50 counts
// both ends and gives 41, where the mask test expects 40. The flipped image also starts at row
// 150, not 151.
TEST(ImagePixels, ImagePlacementAndOrientation) {
    struct Case {
        const char *name;
        double ctm[6];
        bool upright, mirrored;
        DeviceRect dest;
    } cases[] = {
        {"usual", {40, 0, 0, -20, 10, 170}, false, false, {10, 150, 41, 21}},
        {"bottom up", {40, 0, 0, 20, 10, 150}, true, false, {10, 150, 41, 21}},
        {"mirrored", {-40, 0, 0, -20, 50, 170}, false, true, {10, 150, 41, 21}},
        {"half off left", {40, 0, 0, -20, -20, 170}, false, false, {0, 150, 21, 21}},
        {"quarter turn", {0, -40, -20, 0, 50, 150}, false, true, {30, 110, 21, 41}},
    };
    for (const auto &c : cases) {
        auto placement = placeImage(c.ctm, 100, 200);
        ASSERT_TRUE(placement) << c.name;
        EXPECT_EQ(placement->upright, c.upright) << c.name;
        EXPECT_EQ(placement->mirrored, c.mirrored) << c.name;
        EXPECT_EQ(placement->dest.x, c.dest.x) << c.name;
        EXPECT_EQ(placement->dest.y, c.dest.y) << c.name;
        EXPECT_EQ(placement->dest.width, c.dest.width) << c.name;
        EXPECT_EQ(placement->dest.height, c.dest.height) << c.name;
    }
    // The image spans x from -100 to -60, wholly left of the page, so there is no rectangle to
    // return.
    const double offPage[] = {40, 0, 0, -20, -100, 170};
    EXPECT_FALSE(placeImage(offPage, 100, 200));
}

TEST(ImagePixels, MaskBitsBecomePixels) {
    // Two stream rows of 10 samples: bits 1000000001 / 0100000000; a set bit paints once inverted.
    const uint8_t rows[2][2] = {{0x80, 0x40}, {0x40, 0x00}};
    // Step 1 with a kept size of 10 x 2 means that nothing is left out.
    const Reduction whole{1, 10, 2};
    std::vector<uint8_t> pixels(10 * 2 * 4);
    // Ten samples take two bytes, and the low six bits of the second are unused. The second call
    // writes 40 bytes further on, one row of ten 4-byte pixels.
    maskRowPixels(rows[0], 2, true, whole, 0x00332211, pixels.data());
    maskRowPixels(rows[1], 2, true, whole, 0x00332211, pixels.data() + 40);
    // The colour 0x00332211 holds red in its lowest byte, so in memory blue 0x33 comes first.
    const std::array<uint8_t, 4> paint{0x33, 0x22, 0x11, 0}, white{255, 255, 255, 0};
    EXPECT_EQ(pixelAt(pixels, 10, 0, 0), paint);
    EXPECT_EQ(pixelAt(pixels, 10, 1, 0), white);
    EXPECT_EQ(pixelAt(pixels, 10, 9, 0), paint);
    EXPECT_EQ(pixelAt(pixels, 10, 0, 1), white);
    EXPECT_EQ(pixelAt(pixels, 10, 1, 1), paint);
    // Not inverted, a clear bit paints; bytes the stream did not give paint nothing.
    maskRowPixels(rows[1], 1, false, whole, 0x00332211, pixels.data());
    // Only the first byte, 0x40, is passed, and it overwrites row 0. Sample 0 is clear and paints,
    // sample 1 is set and does not. Sample 8 would be in the byte not given, so it stays white
    // rather than being taken for a clear bit.
    EXPECT_EQ(pixelAt(pixels, 10, 0, 0), paint);
    EXPECT_EQ(pixelAt(pixels, 10, 1, 0), white);
    EXPECT_EQ(pixelAt(pixels, 10, 8, 0), white);
    // Reduced by 3: columns 0, 3, 6 and 9.
    maskRowPixels(rows[0], 2, true, Reduction{3, 4, 1}, 0x00332211, pixels.data());
    // The row is now four pixels wide. Pixel 1 is sample 3, which is clear, and pixel 3 is sample
    // 9, the last one set.
    EXPECT_EQ(pixelAt(pixels, 4, 0, 0), paint);
    EXPECT_EQ(pixelAt(pixels, 4, 1, 0), white);
    EXPECT_EQ(pixelAt(pixels, 4, 3, 0), paint);
    EXPECT_EQ(maskStreamStride(10), 2u);
    // An upright picture keeps its row order; otherwise the first stream row goes to the last
    // buffer row, 5 - 1 - 0 = 4.
    EXPECT_EQ(bufferRow(0, 5, true), 0);
    EXPECT_EQ(bufferRow(0, 5, false), 4);
}

TEST(ImagePixels, SamplesUnpackAtEveryBitDepth) {
    const uint8_t line[] = {0b10110100, 0xAB, 0xCD, 0xEF, 0x12};
    // Samples are packed from the high bit down. With 2 bits and one component, sample 1 is the
    // second pair of 10110100, 11 = 3; with two components it is the third and fourth pairs, 01
    // and 00. At 16 bits sample 1 is CD EF and keeps CD.
    const struct {
        int bits, components, x;
        std::vector<uint8_t> sample;
    } cases[] = {
        {1, 1, 0, {1}},     {1, 1, 1, {0}},    {1, 1, 2, {1}},
        {2, 1, 1, {3}},     {4, 1, 1, {4}},    {8, 3, 1, {0xEF, 0x12, 0}},
        {16, 1, 1, {0xCD}}, {2, 2, 1, {1, 0}}, {12, 1, 0, {0xB4}},  // 12 bits keep their high 8
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> sample(c.sample.size(), 0);
        // The zero bytes at the end are needed: sample 1 of three 8-bit components reads bytes 3,
        // 4 and 5, one beyond the five given.
        const uint8_t padded[8] = {line[0], line[1], line[2], line[3], line[4], 0, 0, 0};
        unpackSample(padded, c.x, c.components, c.bits, sample.data());
        EXPECT_EQ(std::vector<uint8_t>(sample.begin(), sample.begin() + c.components),
                  std::vector<uint8_t>(c.sample.begin(), c.sample.begin() + c.components))
            << c.bits << " bits, sample " << c.x;
    }
}

TEST(ImagePixels, PicturesAreReducedToFitTheirAllowance) {
    const struct {
        int width, height;
        int64_t allowance;
        // The step is the smallest one that fits. For 10,000 x 10,000 and 12 Mi pixels, step 2
        // leaves 25,000,000 pixels, too many, and step 3 leaves 3334 x 3334 = 11,115,556. An
        // allowance of 4095 gives nothing for 100 x 100, although step 2 would need just 2500, yet
        // 10 x 10 passes with 100 because it fits whole.
        int step;  // 0: nothing fits
    } cases[] = {
        {100, 100, 10000, 1},
        {100, 100, 9999, 2},
        {3000, 3000, 12 << 20, 1},
        {10000, 10000, 12 << 20, 3},
        {30000, 30000, 12 << 20, 9},
        {1, 1 << 30, 12 << 20, 86},
        {100, 100, 4095, 0},
        {100, 100, 0, 0},
        {10, 10, 100, 1},
        {0, 10, 100, 0},
    };
    for (const auto &c : cases) {
        const auto kept = reduceToFit(c.width, c.height, c.allowance);
        if (c.step == 0) {
            EXPECT_FALSE(kept) << c.width << "x" << c.height;
            continue;
        }
        ASSERT_TRUE(kept) << c.width << "x" << c.height;
        EXPECT_EQ(kept->step, c.step) << c.width << "x" << c.height;
        EXPECT_LE(kept->pixels(), std::max<int64_t>(c.allowance, 1));
        // The kept width rounds up, because column 0 is kept and then one for each further step:
        // 10,000 columns at step 3 leave 3334.
        EXPECT_EQ(kept->width, (c.width + c.step - 1) / c.step);
    }
    EXPECT_EQ(streamAllowance(0), kStreamExpansionFloor);
    EXPECT_EQ(streamAllowance(100), kStreamExpansionFloor);
    EXPECT_EQ(streamAllowance(1 << 20), int64_t{1 << 20} * kMaxStreamExpansion);
    // The product would overflow, so the allowance stops at the largest 64-bit value instead of
    // wrapping round to a negative one.
    EXPECT_EQ(streamAllowance(INT64_MAX / 2), INT64_MAX);
}

TEST(ImagePixels, RowsAssembleInBufferOrderWithPadding) {
    // Three rows of two pixels, the last never delivered; the first byte tells them apart.
    PictureRows rows;
    // Three rows are promised but only two are appended, so the last one has to come from the
    // padding colour.
    rows.kept = Reduction{1, 2, 3};
    rows.padding = {9, 9, 9, 0};
    for (uint8_t value : {1, 2}) {
        uint8_t *row = rows.appendRow();
        ASSERT_NE(row, nullptr);
        const uint8_t pixels[8] = {value, 0, 0, 0, static_cast<uint8_t>(value + 10), 0, 0, 0};
        std::memcpy(row, pixels, 8);
    }
    rows.deliveredSamples = 1000;  // enough for a whole picture: no further reduction
    rows.ended = true;
    // Each row takes 8 bytes, so bytes 0, 8 and 16 are the first pixels of the three rows, in
    // stream order with the padding last.
    const Picture upright = assemblePicture(rows, true, false);
    ASSERT_EQ(upright.pixels.size(), 24u);
    EXPECT_FALSE(upright.reduced);
    EXPECT_EQ(upright.pixels[0], 1);
    EXPECT_EQ(upright.pixels[8], 2);
    EXPECT_EQ(upright.pixels[16], 9);
    // Turned over, the padding row comes first and the first stream row last, at byte 16.
    // Mirroring then swaps its two pixels, 11 before 1.
    const Picture flipped = assemblePicture(rows, false, true);
    EXPECT_EQ(flipped.pixels[0], 9);
    EXPECT_EQ(flipped.pixels[16], 11);  // mirrored: the second pixel of the first row comes first
    EXPECT_EQ(flipped.pixels[20], 1);

    // A stream that ended after a few samples keeps no more than four pixels a sample (at least
    // 64 x 64): the padding is not kept at full size.
    PictureRows big;
    // Ten samples would justify 40 pixels, so the floor of 64 x 64 applies instead. The lower
    // bound checked below makes sure that the picture is not cut down much further than this
    // requires.
    big.kept = Reduction{1, 1000, 1000};
    big.ended = true;
    big.deliveredSamples = 10;
    const Picture small = assemblePicture(big, true, false);
    EXPECT_TRUE(small.reduced);
    EXPECT_LE(small.pixelCount(), kMinReducedPixels);
    EXPECT_GE(small.pixelCount(), kMinReducedPixels / 2);
}

TEST(ImagePixels, SubsamplingKeepsEveryStepthPixel) {
    std::vector<uint8_t> source(5 * 3 * 4, 0);
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 5; ++x) source[(row * 5 + x) * 4] = static_cast<uint8_t>(10 * row + x);
    // Step 2 keeps columns 0, 2, 4 and rows 0, 2, a result of 3 x 2. Kept pixels are copied, not
    // averaged, so their values still name their source positions.
    const auto kept = subsamplePixels(source.data(), 5, 3, Reduction{2, 3, 2});
    ASSERT_EQ(kept.size(), 3u * 2u * 4u);
    const uint8_t expected[] = {0, 2, 4, 20, 22, 24};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(kept[i * 4], expected[i]) << i;
}

TEST(ImagePixels, RotatePixelsTurnsAQuarter) {
    // 3 wide, 2 high; pixel value = 10 × row + column in the first byte.
    std::vector<uint8_t> source(3 * 2 * 4, 0);
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x) source[(row * 3 + x) * 4] = static_cast<uint8_t>(10 * row + x);
    // The turn is clockwise in buffer order: the top left pixel of the result is 10, from the
    // start of the lower source row, and the 0 moves to the top right.
    auto turned = rotatePixels(source.data(), 3, 2);
    ASSERT_EQ(turned.size(), source.size());
    // Result: 2 wide, 3 high; (X, Y) = source (column Y, row 1 − X).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(turned[(y * 2 + x) * 4], 10 * (1 - x) + y) << x << "," << y;
}

TEST(ImagePixels, MirrorAndSizeLimits) {
    std::vector<uint8_t> row = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    // The row is reversed in place by whole pixels, not by bytes, so the middle one of three stays
    // where it is.
    mirrorRows(row.data(), 3, 1);
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(row[4], 2);
    EXPECT_EQ(row[8], 1);
    EXPECT_EQ(pixelBufferSize(10000, 10000), size_t{400000000});
    // 70,000 x 70,000 pixels of four bytes make 19.6 billion bytes, well over the 4,294,967,295
    // that 32 bits can hold. An empty side gives no size either, rather than a size of zero.
    EXPECT_FALSE(pixelBufferSize(70000, 70000));  // beyond a 32-bit byte count
    EXPECT_FALSE(pixelBufferSize(0, 5));
}

}  // namespace
}  // namespace docmint
