// Pictures encoded ahead of the document: kept beside it and handed back with the bytes the
// encoder gives when they are written, or not kept at all where their file cannot be written.
#include "writer/png_picture.h"

#include "interchange/interchange_file.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/test_env.h"
#include "tests/writer/sample_chain.h"
#include "writer/page_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;

// A page of pictures of noise, `side` pixels square, which compress hardly at all.
fs::path noisyPictures(const fs::path &dir, int count, int side) {
    std::vector<LayoutEntry> entries;
    uint32_t seed = 12345;
    for (int k = 0; k < count; ++k) {
        entries.push_back(test::samplePicture(10, 10, 100, 100, side, side, 24, 0));
        std::vector<uint8_t> &data = entries.back().picture->data;
        for (size_t i = 40; i < data.size(); ++i) {
            seed = seed * 1103515245 + 12345;
            data[i] = static_cast<uint8_t>(seed >> 16);
        }
    }
    std::vector<PageLayout> chain;
    chain.push_back(test::samplePage(std::move(entries)));
    std::optional<fs::path> path = writeInterchangeFile(chain, dir / "pictures.doc");
    EXPECT_TRUE(path);
    return path.value_or(fs::path());
}

std::vector<const PictureBitmap *> bitmapsOf(const DocumentPage &page) {
    std::vector<const PictureBitmap *> out;
    for (const PageItem &item : page.items)
        if (const auto *p = std::get_if<Picture>(&item)) out.push_back(&p->bitmap);
    return out;
}

std::string collect(const std::function<bool(const PngEncoder::Sink &)> &write) {
    std::string bytes;
    EXPECT_TRUE(write([&](const uint8_t *data, size_t size) {
        bytes.append(reinterpret_cast<const char *>(data), size);
    }));
    return bytes;
}

// `folder` holds the kept pictures; whether they could all be kept.
void checkKept(const fs::path &interchange, const fs::path &folder, bool keptExpected) {
    PageReader reader;
    ASSERT_TRUE(reader.open(interchange));
    DocumentPage page;
    ASSERT_TRUE(reader.next(page));
    EncodedPictures kept(folder);
    for (const PictureBitmap *bitmap : bitmapsOf(page)) kept.add(*bitmap, *showableBitmap(*bitmap));
    PngEncoder encoder;
    for (const PictureBitmap *bitmap : bitmapsOf(page)) {
        EXPECT_EQ(kept.has(*bitmap), keptExpected);
        const std::string fresh = collect([&](const PngEncoder::Sink &sink) {
            return encoder.encode(*bitmap, *showableBitmap(*bitmap), sink);
        });
        if (keptExpected) {
            const std::string again = collect([&](const PngEncoder::Sink &sink) {
                return kept.write(*bitmap, sink).value_or(false);
            });
            EXPECT_TRUE(again == fresh) << again.size() << " and " << fresh.size() << " bytes";
        } else {
            EXPECT_FALSE(kept.write(*bitmap, [](const uint8_t *, size_t) { FAIL(); }).has_value());
        }
    }
}

TEST(EncodedPictures, KeptPicturesComeBackAsTheEncoderMakesThem) {
    test::TempDir dir;
    // Pictures of several chunks each, and small ones.
    checkKept(noisyPictures(dir.path(), 3, 700), dir.path(), true);
    checkKept(noisyPictures(dir.path(), 5, 20), dir.path(), true);
    // The two interchange files, and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A folder where nothing can be kept, or that fills up part way: no picture is kept, and each is
// encoded when it is written.
TEST(EncodedPictures, NothingIsKeptWhereTheFileCannotBeWritten) {
    test::TempDir dir;
    const fs::path interchange = noisyPictures(dir.path(), 4, 200);
    checkKept(interchange, dir.path() / "missing", false);
    test::SmallFilesystem disk(64 * 1024);
    if (!disk.available()) GTEST_SKIP() << disk.whyUnavailable();
    checkKept(interchange, disk.path(), false);
    EXPECT_TRUE(fs::is_empty(disk.path()));
}

}  // namespace
}  // namespace docmint
