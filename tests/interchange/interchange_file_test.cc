/*
 * Checks, byte for byte, what the interchange writer puts on disk and how it picks, guards and
 * removes its file. Helpers build page layouts by hand, and the tests send them either through
 * writeInterchangeFile, which takes the whole chain at once, or through InterchangeFileWriter,
 * where pages are added one by one, then finished and released. Expected bytes are spelled out as
 * 32-bit words, so a change to the format shows up as a failed comparison. Most byte checks ask
 * for the plain form, because the versioned form puts a file head before the first page. Each test
 * works in a temporary folder of its own, where the names taken can be foretold.
 */
#include "interchange/interchange_file.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;

// Little-endian words, as the file holds them.
std::string words(std::initializer_list<uint32_t> values) {
    std::string out;
    for (uint32_t v : values) {
        // The lowest byte goes out first whatever the byte order of the machine: 0x280 becomes 80
        // 02 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    return out;
}

uint32_t wordAt(const std::string &bytes, size_t offset) {
    uint32_t v = 0;
    // Starts at the highest byte, offset + 3, and shifts down to the lowest. The cast to uint8_t
    // keeps a char of 0x80 or more from being sign-extended over the upper bits, and at() throws
    // when the file is too short instead of reading past its end.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes.at(offset + i));
    return v;
}

// The fixed colour, width, height and line height come back as literal words in the 98-byte test,
// so a change here must be made there too.
LayoutEntry textEntry(int32_t x, int32_t y, std::string text, uint32_t flags = 0) {
    LayoutEntry entry;
    entry.type = ENTRY_TEXT;
    entry.text = std::make_unique<TextRecord>();
    entry.text->x = x;
    entry.text->y = y;
    entry.text->color = 0x0000FF;
    entry.text->flags = flags;
    entry.text->width = 120;
    entry.text->height = 41;
    entry.text->lineHeight = 41;
    entry.text->text = std::move(text);
    return entry;
}

// A bitmap of w x h pixels at `bits` per pixel: the 40-byte header and zeroed padded rows.
std::vector<uint8_t> bitmap(int32_t w, int32_t h, uint16_t bits) {
    std::string header = words({40, static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
    // The braces make a string of four separate chars, which keeps the zero bytes; a string
    // literal passed as a C string would end at the first one. They hold two 16-bit values, 1 and
    // the bits per pixel. With the 12 bytes before and the 24 zeros after, the header comes to 40.
    header += std::string{1, 0, static_cast<char>(bits), 0};
    header += std::string(24, '\0');
    std::vector<uint8_t> data(header.begin(), header.end());
    // Rows are padded to a multiple of 4 bytes. For 3 pixels at 24 bits, 72 + 31 = 103, 103 / 32 =
    // 3, times 4 gives 12 bytes, although the pixels need only 9.
    size_t row = (static_cast<size_t>(bits) * w + 31) / 32 * 4;
    data.resize(data.size() + row * h, 0);
    return data;
}

LayoutEntry pictureEntry(std::vector<uint8_t> data) {
    LayoutEntry entry;
    entry.type = ENTRY_PICTURE;
    entry.picture = std::make_unique<PictureRecord>();
    entry.picture->x = 10;
    entry.picture->y = 20;
    entry.picture->width = 30;
    entry.picture->height = 40;
    entry.picture->data = std::move(data);
    return entry;
}

LayoutEntry lineEntry() {
    LayoutEntry entry;
    entry.type = ENTRY_LINE;
    // The values fill LineRecord in the order its fields are declared, so reordering those fields
    // changes this line silently. The -7 sends a negative number through the writer.
    entry.line = std::make_unique<LineRecord>(LineRecord{5, 6, 100, -7, 3, 0x00FF00, 1});
    return entry;
}

// The default size differs from the 2480 x 3508 of a PageLayout left as constructed, so a head
// written from the defaults instead of the page would be noticed.
PageLayout laidOutPage(std::vector<LayoutEntry> entries, int32_t width = 2051,
                       int32_t height = 3483) {
    PageLayout page;
    page.width = width;
    page.height = height;
    page.laidOut = true;
    page.entries = std::move(entries);
    return page;
}

// The bytes of the chain's file; the plain form unless another is asked for.
std::string writeChain(const std::vector<PageLayout> &chain, const fs::path &doc,
                       InterchangeForm form = InterchangeForm::Plain) {
    // Failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
    // value; the empty string then fails the caller's comparison as well. Removing the file frees
    // its name for a further call with the same document.
    std::optional<fs::path> path = writeInterchangeFile(chain, doc, form);
    EXPECT_TRUE(path.has_value());
    if (!path) return {};
    std::string bytes = readFile(*path);
    fs::remove(*path);
    return bytes;
}

TEST(InterchangeFile, TextBlockOfTwoLettersAndAnEmptySlotIs98Bytes) {
    TempDir dir;
    std::vector<PageLayout> chain;
    std::vector<LayoutEntry> entries;
    entries.push_back(textEntry(344, 275, "AB", kFlagBold | kFlagTextBox));
    entries.emplace_back();
    chain.push_back(laidOutPage(std::move(entries)));

    // The head holds width, height, 300, the number of slots, a word set when the page was laid
    // out, and a word set when another page follows. The sum is 24 for the head, 8 + 56 + 2 for
    // the text slot with its two letters, and 8 for the empty slot: 98.
    std::string expected = words({2051, 3483, 300, 2, 1, 0});  // page head
    expected += words({1, 1});                                 // text slot
    expected += words({344, 275, 0x0000FF, 0x280, 120, 41, 0, 41, 0x00080008, 0, 1, 0, 2, 1});
    expected += "AB";
    expected += words({0, 0});  // empty slot
    ASSERT_EQ(expected.size(), 98u);
    EXPECT_EQ(writeChain(chain, dir / "report.doc"), expected);
}

TEST(InterchangeFile, PageThatWasNeverLaidOutIsALone24ByteHead) {
    TempDir dir;
    std::vector<PageLayout> chain(1);
    EXPECT_EQ(writeChain(chain, dir / "report.doc"), words({2480, 3508, 300, 0, 0, 0}));

    // Only the fifth word changes: it tells a page laid out without items from one never laid out,
    // though both have no slots.
    chain[0].laidOut = true;  // laid out, but without items
    EXPECT_EQ(writeChain(chain, dir / "report.doc"), words({2480, 3508, 300, 0, 1, 0}));
}

TEST(InterchangeFile, NextIsSetOnEveryPageButTheLast) {
    TempDir dir;
    std::vector<PageLayout> chain;
    chain.push_back(laidOutPage({}));
    chain.push_back(laidOutPage({}));
    chain.emplace_back();  // appended after a stop, never laid out
    std::string bytes = writeChain(chain, dir / "report.doc");
    ASSERT_EQ(bytes.size(), 3 * kPageHeadSize);
    // The link to the next page is the sixth word of a head, at 20, 44 and 68 for heads of 24
    // bytes. Only zero or not zero matters here, not the value.
    EXPECT_NE(wordAt(bytes, 20), 0u);
    EXPECT_NE(wordAt(bytes, 44), 0u);
    EXPECT_EQ(wordAt(bytes, 68), 0u);
    EXPECT_EQ(wordAt(bytes, 64), 0u);  // the last page's entries link
}

// Both depths give 64 bytes: at 32 bits a row is 3 x 4 = 12 bytes, at 24 bits 9 bytes padded to
// 12, so two rows take 24 after the 40 of the header.
TEST(InterchangeFile, PictureOf3x2PixelsCarries64BytesAt32And24Bits) {
    TempDir dir;
    for (uint16_t bits : {32, 24}) {
        SCOPED_TRACE(bits);
        std::vector<PageLayout> chain;
        std::vector<LayoutEntry> entries;
        entries.push_back(pictureEntry(bitmap(3, 2, bits)));
        chain.push_back(laidOutPage(std::move(entries)));
        std::string bytes = writeChain(chain, dir / "report.doc");
        std::string record = words({2, 1, 10, 20, 3, 30, 40, 64, 1});
        EXPECT_EQ(bytes.substr(kPageHeadSize, record.size()), record);
        EXPECT_EQ(bytes.size(), kPageHeadSize + kEntryHeadSize + kPictureRecordSize + 64);
    }
}

TEST(InterchangeFile, SlotsWithoutRecordGetDefaultRecords) {
    TempDir dir;
    std::vector<LayoutEntry> entries(5);
    entries[0].type = ENTRY_TEXT;
    entries[1].type = ENTRY_PICTURE;
    entries[2].type = ENTRY_LINE;
    entries[3].type = 3;  // not a type the layout makes: a bare slot
    entries[4].type = ENTRY_EMPTY;
    std::vector<PageLayout> chain;
    chain.push_back(laidOutPage(std::move(entries)));

    std::string expected = words({2051, 3483, 300, 5, 1, 0});
    // A missing record is still written at full length, with the second word of the slot set, so a
    // reader can step over it by type. The last two words of the text record are 0 because there
    // is no text, and the last two of the picture record because there is no data. The unknown
    // type 3 keeps its number but has no record.
    expected += words({1, 1}) + words({0, 0, 0, 0, 0, 0, 0, 48, 0x00080008, 0, 1, 0, 0, 0});
    expected += words({2, 1}) + words({0, 0, 1, 0, 0, 0, 0});
    expected += words({4, 1}) + words({0, 0, 0, 0, 1, 0, 0});
    expected += words({3, 0});
    expected += words({0, 0});
    EXPECT_EQ(writeChain(chain, dir / "report.doc"), expected);
}

// Built anew for each use, because entries own their records through unique_ptr and a chain cannot
// be copied. The last page is never laid out, so the chain also covers a bare head after full
// pages.
std::vector<PageLayout> mixedChain() {
    std::vector<PageLayout> chain;
    for (int i = 0; i < 4; ++i) {
        std::vector<LayoutEntry> entries;
        entries.push_back(pictureEntry(bitmap(5, 3, 24)));
        entries.push_back(lineEntry());
        entries.push_back(textEntry(100 + i, 200, "\n\npage " + std::to_string(i)));
        entries.emplace_back();
        chain.push_back(laidOutPage(std::move(entries)));
    }
    chain.emplace_back();
    return chain;
}

TEST(InterchangeFile, PageByPageWriterGivesTheBytesOfTheWholeChain) {
    TempDir dir;
    for (InterchangeForm form : {InterchangeForm::Plain, InterchangeForm::Versioned}) {
        std::string whole = writeChain(mixedChain(), dir / "report.doc", form);

        std::unique_ptr<InterchangeFileWriter> writer =
            InterchangeFileWriter::create(dir / "report.doc", form);
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->path(), dir / "report.tmp");
        for (PageLayout &page : mixedChain()) ASSERT_TRUE(writer->addPage(std::move(page)));
        ASSERT_TRUE(writer->finish());
        fs::path path = writer->release();
        writer.reset();  // released: the file stays for the document writer
        EXPECT_EQ(readFile(path), whole);
        fs::remove(path);
    }
}

// A reader is told the size of the whole pages once they have grown by the amount asked for,
// and the file on disk holds them by then; the versioned form's head comes with the first page.
TEST(InterchangeFile, WrittenPagesAreToldInStepsOfTheSizeAsked) {
    TempDir dir;
    // Each page takes 24 bytes, and a page is told only once the next one is added, so five pages
    // give four sizes at most. With steps of 50, 24 and 48 are too small and 72 is told; the next
    // would be due at 122, beyond the 96 reached. Steps of 1000 are never reached.
    for (const auto &[every, told] : std::vector<std::pair<uint64_t, std::vector<uint64_t>>>{
             {0, {24, 48, 72, 96}}, {50, {72}}, {1000, {}}}) {
        std::unique_ptr<InterchangeFileWriter> writer =
            InterchangeFileWriter::create(dir / "report.doc", InterchangeForm::Plain);
        ASSERT_TRUE(writer);
        std::vector<uint64_t> sizes;
        writer->onPageWritten(
            [&](uint64_t size) {
                sizes.push_back(size);
                // The size is checked inside the callback, because a reader may open the file at
                // that moment: bytes still in a buffer would make the file shorter than the size
                // told.
                EXPECT_EQ(fs::file_size(writer->path()), size);
            },
            every);
        for (int page = 0; page < 5; ++page) ASSERT_TRUE(writer->addPage(PageLayout{}));
        EXPECT_EQ(sizes, told) << every;
        ASSERT_TRUE(writer->finish());
        // finish() writes the page held back until then, which brings the file to 5 x 24 = 120
        // bytes.
        EXPECT_EQ(fs::file_size(writer->path()), 5u * 24);
        writer->remove();
    }
    // Without a form, create() writes the versioned one, so the sizes told include the file head.
    std::unique_ptr<InterchangeFileWriter> writer = InterchangeFileWriter::create(dir / "v.doc");
    ASSERT_TRUE(writer);
    std::vector<uint64_t> sizes;
    writer->onPageWritten([&](uint64_t size) { sizes.push_back(size); });
    for (int page = 0; page < 3; ++page) ASSERT_TRUE(writer->addPage(PageLayout{}));
    EXPECT_EQ(sizes, (std::vector<uint64_t>{kFileHeadSize + 24, kFileHeadSize + 48}));
    ASSERT_TRUE(writer->finish());
    EXPECT_EQ(fs::file_size(writer->path()), kFileHeadSize + 3 * 24);
    writer->remove();
}

TEST(InterchangeFile, UnfinishedOrEmptyFileIsRemoved) {
    TempDir dir;
    {
        // The writer goes out of scope without finish(), and its destructor has to take the
        // half-written file away.
        auto writer = InterchangeFileWriter::create(dir / "a.doc");
        ASSERT_TRUE(writer);
        writer->addPage(PageLayout{});
        writer->addPage(PageLayout{});
    }
    EXPECT_FALSE(fs::exists(dir / "a.tmp"));

    auto writer = InterchangeFileWriter::create(dir / "b.doc");
    ASSERT_TRUE(writer);
    // The file is gone as soon as finish() fails, while the writer itself still exists.
    EXPECT_FALSE(writer->finish());  // no page at all
    EXPECT_FALSE(fs::exists(dir / "b.tmp"));
    EXPECT_FALSE(writeInterchangeFile({}, dir / "c.doc"));
    EXPECT_FALSE(fs::exists(dir / "c.tmp"));
}

TEST(InterchangeFile, FileThatIsNotOursSurvivesAndAnotherNameIsUsed) {
    TempDir dir;
    test::writeFile(dir / "report.tmp", "keep me");
    test::writeFile(dir / "report-1.tmp", "keep me too");
    // Opening this name through the link would create "elsewhere"; the last check proves that it
    // did not happen. The link counts as a taken name, so the search goes on to -3.
    fs::create_symlink(dir / "elsewhere", dir / "report-2.tmp");  // dangling: never followed

    std::vector<PageLayout> chain(1);
    std::optional<fs::path> path = writeInterchangeFile(chain, dir / "report.doc");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir / "report-3.tmp");
    EXPECT_EQ(readFile(*path).size(), kFileHeadSize + kPageHeadSize);
    EXPECT_EQ(readFile(dir / "report.tmp"), "keep me");
    EXPECT_EQ(readFile(dir / "report-1.tmp"), "keep me too");
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

TEST(InterchangeFile, IsPrivateAndALeftoverOfAGoneConverterIsReplaced) {
    TempDir dir;
    // A converter at work holds its file: the next one takes another name.
    std::unique_ptr<InterchangeFileWriter> live = InterchangeFileWriter::create(dir / "a.doc");
    ASSERT_TRUE(live);
    EXPECT_EQ(live->path(), dir / "a.tmp");
    struct stat st {};
    ASSERT_EQ(::stat(live->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    char mark[2] = {};
    // getxattr returns the length of the value, so 1 means the one-byte mark is there. The skip
    // comes after the check of the file mode, which therefore runs on file systems without
    // extended attributes too.
    if (::getxattr(live->path().c_str(), "user.docmint.interchange", mark, sizeof mark) != 1)
        GTEST_SKIP() << "no extended attributes here: leftovers are never taken for stale";
    std::unique_ptr<InterchangeFileWriter> second = InterchangeFileWriter::create(dir / "a.doc");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->path(), dir / "a-1.tmp");

    // One left by a converter that was killed (marked, its lock gone) is removed and its name
    // taken again; the rest of the folder stays as it was.
    test::writeFile(dir / "stale.tmp", "left behind");
    ASSERT_EQ(::setxattr((dir / "stale.tmp").c_str(), "user.docmint.interchange", "1", 1, 0), 0);
    test::writeFile(dir / "stale-1.tmp", "not ours: no mark");
    std::unique_ptr<InterchangeFileWriter> next = InterchangeFileWriter::create(dir / "stale.doc");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->path(), dir / "stale.tmp");
    // Empty content shows that the old text is gone and that nothing is written before the first
    // page is added.
    EXPECT_EQ(readFile(dir / "stale.tmp"), "");
    EXPECT_EQ(readFile(dir / "stale-1.tmp"), "not ours: no mark");
}

TEST(InterchangeFile, DocumentNamedLikeTheInterchangeFileIsNotReused) {
    TempDir dir;
    // No report.tmp exists yet, but the document is to get that name, and sharing it would make
    // the two files overwrite each other.
    auto writer = InterchangeFileWriter::create(dir / "report.tmp");
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->path(), dir / "report-1.tmp");
}

TEST(InterchangeFile, MissingFolderGivesNoFile) {
    TempDir dir;
    EXPECT_FALSE(InterchangeFileWriter::create(dir / "missing" / "report.doc"));
    std::vector<PageLayout> chain(1);
    EXPECT_FALSE(writeInterchangeFile(chain, dir / "missing" / "report.doc"));
}

}  // namespace
}  // namespace docmint
