#include "writer/zip_package.h"

#include <gtest/gtest.h>

#include <string>

namespace docmint {
namespace {

std::string inflateRaw(const std::string &packed) {
    z_stream s{};
    EXPECT_EQ(inflateInit2(&s, -MAX_WBITS), Z_OK);
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    s.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    unsigned char buffer[4096];
    int status;
    do {
        s.next_out = buffer;
        s.avail_out = sizeof buffer;
        status = inflate(&s, Z_NO_FLUSH);
        out.append(reinterpret_cast<const char *>(buffer), sizeof buffer - s.avail_out);
    } while (status == Z_OK);
    EXPECT_EQ(status, Z_STREAM_END);
    inflateEnd(&s);
    return out;
}

// Pieces made one after the other, in any sizes, join into one stream of the whole text, and the
// same piece gives the same bytes whenever it is made.
TEST(DeflatePieces, PiecesJoinIntoOneStream) {
    const std::string big(100000, 'x');
    const std::string parts[] = {"<w:body>", "", big, "<w:p/>", "</w:body>"};
    DeflatePieces deflater;
    std::string packed, again;
    for (size_t k = 0; k < std::size(parts); ++k)
        ASSERT_TRUE(deflater.piece(parts[k], packed, k + 1 == std::size(parts)));
    EXPECT_TRUE(deflater.ok());
    EXPECT_EQ(inflateRaw(packed), "<w:body>" + big + "<w:p/></w:body>");

    std::string first, second;
    ASSERT_TRUE(deflater.piece("<w:p/>", first));
    ASSERT_TRUE(deflater.piece("<w:p/>", second));
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace docmint
