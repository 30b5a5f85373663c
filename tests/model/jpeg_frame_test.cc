// The frame header of JPEG data: found past other segments and fill bytes, refused when the data
// are no JPEG or end first.
#include "model/jpeg_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace docmint {
namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
    return std::vector<uint8_t>(values.begin(), values.end());
}

// Start of image; a frame of `marker` for 640 x 480 samples of 3 components.
const std::vector<uint8_t> kStart = bytes({0xFF, 0xD8});
const std::vector<uint8_t> kFrame = bytes({0xFF, 0xC2, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80,
                                           0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
const std::vector<uint8_t> kApp = bytes({0xFF, 0xE1, 0x00, 0x06, 'E', 'x', 'i', 'f'});

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(JpegFrame, FoundPastOtherSegmentsAndFillBytes) {
    const std::vector<uint8_t> data = join({kStart, kApp, bytes({0xFF, 0xFF}), kFrame});
    const std::optional<JpegFrame> frame = findJpegFrame(data);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->marker, 0xC2);
    EXPECT_TRUE(frame->huffman());
    EXPECT_EQ(frame->precision, 8);
    EXPECT_EQ(frame->width, 640);
    EXPECT_EQ(frame->height, 480);
    EXPECT_EQ(frame->components, 3);

    // Read piece by piece: no read reaches beyond the data.
    size_t reads = 0;
    const auto read = [&](uint64_t offset, uint8_t *out, size_t size) {
        ++reads;
        EXPECT_LE(offset + size, data.size());
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), size, out);
        return true;
    };
    EXPECT_TRUE(findJpegFrame(data.size(), read));
    EXPECT_LE(reads, 8u);
}

TEST(JpegFrame, RefusedWhenNotFoundFirst) {
    std::vector<uint8_t> arithmetic = join({kStart, kFrame});
    arithmetic[3] = 0xC9;
    std::vector<uint8_t> noHeight = join({kStart, kFrame});
    noHeight[7] = noHeight[8] = 0;
    const struct {
        const char *name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"empty", {}},
        {"not a JPEG", bytes({0x89, 'P', 'N', 'G'})},
        {"a scan first", join({kStart, bytes({0xFF, 0xDA, 0x00, 0x02}), kFrame})},
        {"the end first", join({kStart, bytes({0xFF, 0xD9}), kFrame})},
        {"a segment past the end", join({kStart, bytes({0xFF, 0xE0, 0x7F, 0xFF, 1, 2})})},
        {"a segment of length 1", join({kStart, bytes({0xFF, 0xE0, 0x00, 0x01}), kFrame})},
        {"a frame cut short", join({kStart, bytes({0xFF, 0xC0, 0x00, 0x05, 8, 0, 1})})},
        {"bytes between segments", join({kStart, bytes({0x00}), kFrame})},
        {"no height", noHeight},
    };
    for (const auto &c : cases) EXPECT_FALSE(findJpegFrame(c.data)) << c.name;
    const std::optional<JpegFrame> frame = findJpegFrame(arithmetic);
    ASSERT_TRUE(frame);  // found, but not one every reader decodes
    EXPECT_FALSE(frame->huffman());
}

}  // namespace
}  // namespace docmint
