// The versioned form of the interchange file: its head, extension slots and JPEG pictures, as
// written and as read back, whole, damaged and while it grows.
#include "interchange/family_widths.h"
#include "interchange/interchange_file.h"
#include "interchange/interchange_reader.h"
#include "interchange/text_runs.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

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
using test::writeFile;

std::string words(std::initializer_list<uint32_t> values) {
    std::string out;
    for (uint32_t v : values) {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    return out;
}

void putWord(std::string &bytes, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(v >> (8 * i));
}

const std::string kHead = std::string("DOCMINTX") + words({1, 16});

// The first bytes of a JPEG: start of image, a baseline frame of 7 x 5 grey samples, end.
const std::vector<uint8_t> kJpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x05,
                                    0x00, 0x07, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};

LayoutEntry extensionEntry(int32_t type, std::vector<uint8_t> payload) {
    LayoutEntry entry;
    entry.type = type;
    entry.extension = std::make_unique<ExtensionRecord>();
    entry.extension->payload = std::move(payload);
    return entry;
}

LayoutEntry jpegEntry() {
    LayoutEntry entry;
    entry.type = ENTRY_PICTURE;
    entry.picture = std::make_unique<PictureRecord>();
    *entry.picture = PictureRecord{10, 20, kPictureFormatJpeg, 30, 40, kJpeg};
    return entry;
}

// A page of every kind of slot: text, a bitmap, a JPEG, a line, an extension, an empty one.
PageLayout everyKind() {
    PageLayout page;
    page.width = 2051;
    page.height = 3483;
    page.laidOut = true;
    LayoutEntry text;
    text.type = ENTRY_TEXT;
    text.text = std::make_unique<TextRecord>();
    text.text->x = 344;
    text.text->flags = kFlagBold;
    text.text->height = 41;
    text.text->lineHeight = 41;
    text.text->text = "AB";
    page.entries.push_back(std::move(text));
    LayoutEntry bitmap;
    bitmap.type = ENTRY_PICTURE;
    bitmap.picture = std::make_unique<PictureRecord>();
    bitmap.picture->data.assign(40 + 12, 0);
    bitmap.picture->data[0] = 40;
    page.entries.push_back(std::move(bitmap));
    page.entries.push_back(jpegEntry());
    LayoutEntry line;
    line.type = ENTRY_LINE;
    line.line = std::make_unique<LineRecord>(LineRecord{5, 6, 100, -7, 3, 0x00FF00, 1});
    page.entries.push_back(std::move(line));
    page.entries.push_back(extensionEntry(200, {1, 2, 3}));
    page.entries.emplace_back();
    return page;
}

std::string writeChain(std::vector<PageLayout> chain, const fs::path &doc, InterchangeForm form) {
    std::optional<fs::path> path = writeInterchangeFile(chain, doc, form);
    EXPECT_TRUE(path);
    if (!path) return {};
    std::string bytes = readFile(*path);
    fs::remove(*path);
    return bytes;
}

std::vector<PageLayout> oneOf(PageLayout page) {
    std::vector<PageLayout> chain;
    chain.push_back(std::move(page));
    return chain;
}

TEST(VersionedForm, HeadExtensionSlotsAndJpegPicturesAreWrittenAsDefined) {
    TempDir dir;
    PageLayout page;
    page.laidOut = true;
    page.entries.push_back(jpegEntry());
    page.entries.push_back(extensionEntry(64, {'x', 'y'}));
    page.entries.push_back(extensionEntry(65, {}));
    page.entries.emplace_back();
    std::vector<PageLayout> chain = oneOf(std::move(page));
    chain.emplace_back();

    std::string expected = kHead;
    expected += words({2480, 3508, 300, 4, 1, 1});
    expected += words({2, 1}) + words({10, 20, 5, 30, 40, 17, 1});
    expected += std::string(kJpeg.begin(), kJpeg.end());
    expected += words({64, 1, 2}) + "xy";
    expected += words({65, 1, 0});
    expected += words({0, 0});
    expected += words({2480, 3508, 300, 0, 0, 0});
    EXPECT_EQ(writeChain(std::move(chain), dir / "a.doc", InterchangeForm::Versioned), expected);
}

// The plain form is the file as it always was: records as they stand, an extension type a bare
// slot without its payload.
TEST(VersionedForm, PlainFormCarriesNeitherHeadNorPayloads) {
    TempDir dir;
    PageLayout page;
    page.laidOut = true;
    page.entries.push_back(jpegEntry());
    page.entries.push_back(extensionEntry(64, {'x', 'y'}));
    std::string expected = words({2480, 3508, 300, 2, 1, 0});
    expected += words({2, 1}) + words({10, 20, 5, 30, 40, 17, 1});
    expected += std::string(kJpeg.begin(), kJpeg.end());
    expected += words({64, 0});
    EXPECT_EQ(writeChain(oneOf(std::move(page)), dir / "a.doc", InterchangeForm::Plain), expected);
}

// Reads every slot of every page; the error, empty when the file was read whole.
struct ReadBack {
    std::vector<PageHead> heads;
    std::vector<ReadEntry> entries;
    std::string error;
    bool versioned = false;
};

ReadBack readBack(InterchangeReader &reader) {
    ReadBack out;
    PageHead head;
    while (reader.nextPage(head)) {
        out.heads.push_back(head);
        ReadEntry entry;
        while (reader.nextEntry(entry)) out.entries.push_back(entry);
        if (reader.failed()) break;
    }
    out.error = reader.error();
    out.versioned = reader.versioned();
    return out;
}

ReadBack readBack(const fs::path &path) {
    InterchangeReader reader;
    if (!reader.open(path)) return {{}, {}, reader.error()};
    return readBack(reader);
}

TEST(VersionedForm, EveryRecordKindRoundTrips) {
    TempDir dir;
    std::vector<PageLayout> chain = oneOf(everyKind());
    chain.push_back(everyKind());
    const std::string bytes =
        writeChain(std::move(chain), dir / "a.doc", InterchangeForm::Versioned);
    writeFile(dir / "a.tmp", bytes);
    InterchangeReader reader;
    ASSERT_TRUE(reader.open(dir / "a.tmp"));
    const ReadBack read = readBack(reader);
    ASSERT_EQ(read.error, "");
    EXPECT_TRUE(read.versioned);
    EXPECT_EQ(reader.version(), 1u);
    ASSERT_EQ(read.heads.size(), 2u);
    EXPECT_EQ(read.heads[0].width, 2051);
    EXPECT_TRUE(read.heads[0].hasNext);
    EXPECT_FALSE(read.heads[1].hasNext);
    ASSERT_EQ(read.entries.size(), 12u);
    const ReadEntry &text = read.entries[0];
    EXPECT_EQ(text.type, ENTRY_TEXT);
    EXPECT_EQ(text.text.x, 344);
    EXPECT_EQ(text.text.flags, kFlagBold);
    EXPECT_EQ(text.text.text, "AB");
    EXPECT_EQ(read.entries[1].picture.format, kPictureFormatBitmap);
    EXPECT_EQ(read.entries[1].pictureData.length, 52u);
    const ReadEntry &jpeg = read.entries[2];
    EXPECT_EQ(jpeg.type, ENTRY_PICTURE);
    EXPECT_EQ(jpeg.picture.format, kPictureFormatJpeg);
    EXPECT_EQ(jpeg.picture.x, 10);
    EXPECT_EQ(jpeg.picture.height, 40);
    ASSERT_EQ(jpeg.pictureData.length, kJpeg.size());
    std::vector<uint8_t> data(kJpeg.size());
    ASSERT_TRUE(reader.readAt(jpeg.pictureData.offset, data.data(), data.size()));
    EXPECT_EQ(data, kJpeg);
    EXPECT_EQ(read.entries[3].type, ENTRY_LINE);
    EXPECT_EQ(read.entries[3].line.dy, -7);
    const ReadEntry &extension = read.entries[4];
    EXPECT_EQ(extension.type, 200);
    ASSERT_EQ(extension.extension.length, 3u);
    uint8_t payload[3];
    ASSERT_TRUE(reader.readAt(extension.extension.offset, payload, 3));
    EXPECT_EQ(payload[2], 3);
    EXPECT_EQ(read.entries[5].type, ENTRY_EMPTY);
    EXPECT_EQ(read.entries[8].picture.format, kPictureFormatJpeg);  // the second page alike

    // The plain form of the same pages reads back as ever: its extension slot is a bare slot.
    writeFile(dir / "p.tmp", writeChain(oneOf(everyKind()), dir / "p.doc", InterchangeForm::Plain));
    const ReadBack plain = readBack(dir / "p.tmp");
    ASSERT_EQ(plain.error, "");
    EXPECT_FALSE(plain.versioned);
    ASSERT_EQ(plain.entries.size(), 6u);
    EXPECT_EQ(plain.entries[4].type, 200);
    EXPECT_EQ(plain.entries[5].type, ENTRY_EMPTY);
}

// Extension types a reader does not know are passed over by their length, whatever they hold:
// here a payload that looks like slots and pages.
TEST(VersionedForm, UnknownExtensionTypesArePassedOver) {
    TempDir dir;
    PageLayout page;
    page.laidOut = true;
    const std::string decoy = words({1, 1, 2480, 3508, 300, 99, 1, 1});
    page.entries.push_back(
        extensionEntry(0x7FFFFFFF, std::vector<uint8_t>(decoy.begin(), decoy.end())));
    page.entries.push_back(extensionEntry(64, {}));
    page.entries.emplace_back();
    page.entries.back().type = ENTRY_LINE;
    page.entries.back().line = std::make_unique<LineRecord>(LineRecord{1, 2, 3, 4, 5, 6, 0});
    writeFile(dir / "a.tmp",
              writeChain(oneOf(std::move(page)), dir / "a.doc", InterchangeForm::Versioned));
    const ReadBack read = readBack(dir / "a.tmp");
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[0].extension.length, decoy.size());
    EXPECT_EQ(read.entries[1].extension.length, 0u);
    EXPECT_EQ(read.entries[2].line.penWidth, 5);
}

// A line distance slot (kEntryLinePitch) is decoded for the text slot before it; one whose payload
// is not one word is passed over as a record of a later kind, and a distance below 0 tells none.
TEST(VersionedForm, LinePitchSlotsAreDecoded) {
    TempDir dir;
    PageLayout page;
    page.laidOut = true;
    const std::string pitch = words({14400}), negative = words({0xFFFFFFFBu});
    page.entries.push_back(extensionEntry(kEntryLinePitch, {pitch.begin(), pitch.end()}));
    page.entries.push_back(extensionEntry(kEntryLinePitch, {1, 2, 3, 4, 5, 6, 7, 8}));
    page.entries.push_back(extensionEntry(kEntryLinePitch, {negative.begin(), negative.end()}));
    writeFile(dir / "a.tmp",
              writeChain(oneOf(std::move(page)), dir / "a.doc", InterchangeForm::Versioned));
    const ReadBack read = readBack(dir / "a.tmp");
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[0].linePitch, 14400);
    EXPECT_EQ(read.entries[1].linePitch, 0);
    EXPECT_EQ(read.entries[1].extension.length, 8u);
    EXPECT_EQ(read.entries[2].linePitch, 0);
}

// A line extents slot (kEntryLineExtents) is decoded into each line's left and right edge; one
// whose payload is no whole number of lines, or whose line ends before it starts, tells none.
TEST(VersionedForm, LineExtentSlotsAreDecoded) {
    TempDir dir;
    PageLayout page;
    page.laidOut = true;
    const std::string two = words({100, 900, 700, 120, 700, 560}), backwards = words({500, 400, 0});
    page.entries.push_back(extensionEntry(kEntryLineExtents, {two.begin(), two.end()}));
    page.entries.push_back(extensionEntry(kEntryLineExtents, {1, 2, 3, 4, 5, 6, 7, 8}));
    page.entries.push_back(extensionEntry(kEntryLineExtents, {backwards.begin(), backwards.end()}));
    writeFile(dir / "a.tmp",
              writeChain(oneOf(std::move(page)), dir / "a.doc", InterchangeForm::Versioned));
    const ReadBack read = readBack(dir / "a.tmp");
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.entries.size(), 3u);
    ASSERT_EQ(read.entries[0].lineExtents.size(), 2u);
    EXPECT_EQ(read.entries[0].lineExtents[0].left, 100);
    EXPECT_EQ(read.entries[0].lineExtents[0].right, 900);
    EXPECT_EQ(read.entries[0].lineExtents[1].left, 120);
    EXPECT_EQ(read.entries[0].lineExtents[1].right, 700);
    EXPECT_EQ(read.entries[0].lineExtents[1].advances, 560);
    EXPECT_TRUE(read.entries[1].lineExtents.empty());
    EXPECT_EQ(read.entries[1].extension.length, 8u);
    EXPECT_TRUE(read.entries[2].lineExtents.empty());
}

// A line widths slot (kEntryLineWidths) is decoded; a payload that is no whole number of lines,
// holds none or a width below 0 is damaged and tells nothing.
TEST(VersionedForm, LineWidthSlotsAreDecoded) {
    TempDir dir;
    PageLayout page;
    page.laidOut = true;
    const std::vector<LineWidth> lines{{120000, 100000}, {50000, 50000}};
    const std::string negative = words({5, 0xFFFFFFFBu});
    page.entries.push_back(extensionEntry(kEntryLineWidths, encodeLineWidths(lines)));
    page.entries.push_back(extensionEntry(kEntryLineWidths, {1, 2, 3, 4, 5, 6}));
    page.entries.push_back(extensionEntry(kEntryLineWidths, {}));
    page.entries.push_back(extensionEntry(kEntryLineWidths, {negative.begin(), negative.end()}));
    writeFile(dir / "a.tmp",
              writeChain(oneOf(std::move(page)), dir / "a.doc", InterchangeForm::Versioned));
    const ReadBack read = readBack(dir / "a.tmp");
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.entries.size(), 4u);
    ASSERT_TRUE(read.entries[0].lineWidths.has_value());
    ASSERT_EQ(read.entries[0].lineWidths->size(), 2u);
    EXPECT_EQ((*read.entries[0].lineWidths)[0].extent, 120000);
    EXPECT_EQ((*read.entries[0].lineWidths)[1].glyphs, 50000);
    for (size_t k = 1; k < 4; ++k) EXPECT_FALSE(read.entries[k].lineWidths.has_value()) << k;
}

// A head longer than this version's is passed over: a later version may add fields to it.
TEST(VersionedForm, LongerHeadIsPassedOver) {
    TempDir dir;
    writeFile(dir / "a.tmp",
              std::string("DOCMINTX") + words({1, 24, 7, 7}) + words({100, 200, 300, 0, 1, 0}));
    const ReadBack read = readBack(dir / "a.tmp");
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.heads.size(), 1u);
    EXPECT_EQ(read.heads[0].width, 100);
}

TEST(VersionedForm, DamagedFilesEndInClearErrors) {
    TempDir dir;
    PageLayout page;
    page.laidOut = true;
    page.entries.push_back(extensionEntry(70, {1, 2, 3, 4, 5, 6, 7, 8}));
    page.entries.emplace_back();
    std::vector<PageLayout> chain = oneOf(std::move(page));
    chain.push_back(everyKind());
    const std::string good =
        writeChain(std::move(chain), dir / "a.doc", InterchangeForm::Versioned);
    const size_t length = kFileHeadSize + kPageHeadSize + kEntryHeadSize;  // the payload length

    // Cut anywhere, inside the head, the extension or the pages after it: never read whole.
    for (size_t cut = 1; cut < good.size(); ++cut) {
        writeFile(dir / "cut.tmp", good.substr(0, cut));
        EXPECT_NE(readBack(dir / "cut.tmp").error, "") << "cut at " << cut;
    }
    struct Damage {
        const char *label;
        size_t offset;
        uint32_t value;
        const char *says;
    } damages[] = {
        {"a version too new", 8, 2, "version 2, newer than this program reads"},
        {"version 0", 8, 0, "damaged file head"},
        {"a head shorter than its fields", 12, 8, "damaged file head"},
        {"a head longer than the file", 12, 0x7FFFFFFF, "truncated file head"},
        // The payload would take the empty slot after it and a byte of the next page.
        {"a payload past the page's end", length, 8 + 8 + 1, ""},
        {"a payload past the file's end", length, 0xFFFFFFF0, "runs past the end of its page"},
    };
    for (const Damage &d : damages) {
        std::string bytes = good;
        putWord(bytes, d.offset, d.value);
        writeFile(dir / "bad.tmp", bytes);
        const std::string error = readBack(dir / "bad.tmp").error;
        EXPECT_NE(error.find(d.says), std::string::npos) << d.label << ": " << error;
    }
}

// A file read while it is written: nothing can be read before the first page is told complete,
// and the head comes with it.
TEST(VersionedForm, GrowingFileIsReadWithItsHead) {
    TempDir dir;
    std::unique_ptr<InterchangeFileWriter> writer = InterchangeFileWriter::create(dir / "a.doc");
    ASSERT_TRUE(writer);
    InterchangeReader reader;
    ASSERT_TRUE(reader.openGrowing(writer->path()));
    PageHead head;
    std::vector<uint64_t> told;
    writer->onPageWritten([&](uint64_t size) { told.push_back(size); });
    std::vector<int32_t> widths;
    auto readTold = [&] {
        for (uint64_t size : told) {
            ASSERT_TRUE(reader.growTo(size)) << reader.error();
            while (reader.unread() > 0 && reader.nextPage(head)) {
                widths.push_back(head.width);
                ReadEntry entry;
                while (reader.nextEntry(entry)) {}
            }
            ASSERT_FALSE(reader.failed()) << reader.error();
        }
        told.clear();
    };
    for (int i = 0; i < 3; ++i) {
        PageLayout page = everyKind();
        page.width = 100 + i;
        ASSERT_TRUE(writer->addPage(std::move(page)));
        readTold();
    }
    ASSERT_TRUE(writer->finish());
    ASSERT_TRUE(reader.growTo(fs::file_size(writer->path())));
    while (reader.nextPage(head)) {
        widths.push_back(head.width);
        ReadEntry entry;
        while (reader.nextEntry(entry)) {}
    }
    EXPECT_EQ(reader.error(), "");
    EXPECT_TRUE(reader.versioned());
    EXPECT_EQ(widths, (std::vector<int32_t>{100, 101, 102}));
    writer->remove();
}

// A text block's style runs travel in an extension slot after the page's item slots and come
// back as they were written; a payload that breaks the record's rules gives no runs.
TEST(VersionedForm, TextRunsRoundTrip) {
    BlockRuns runs;
    runs.text = 0;
    runs.heading = 2;
    runs.runs = {{0, 0x000000FF, kRunBold, 4100, "Times New Roman", 3, ""},
                 {1, 0, kRunItalic, 3550, "", 0, "https://example.org/a?b=c"}};
    PageLayout page = everyKind();
    page.entries.push_back(extensionEntry(kTextRunsType, encodeTextRuns(runs)));
    TempDir dir;
    writeFile(dir / "r.tmp",
              writeChain(oneOf(std::move(page)), dir / "r.doc", InterchangeForm::Versioned));
    const ReadBack read = readBack(dir / "r.tmp");
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.entries.size(), 7u);
    const ReadEntry &entry = read.entries[6];
    EXPECT_EQ(entry.type, kTextRunsType);
    ASSERT_TRUE(entry.runs);
    ASSERT_EQ(entry.runs->runs.size(), 2u);
    EXPECT_EQ(entry.runs->runs[0].family, "Times New Roman");
    EXPECT_EQ(entry.runs->runs[0].size, 4100);
    EXPECT_EQ(entry.runs->runs[0].color, 0x000000FFu);
    EXPECT_EQ(entry.runs->runs[1].start, 1u);
    EXPECT_EQ(entry.runs->runs[1].style, kRunItalic);
    EXPECT_EQ(entry.runs->heading, 2u);
    EXPECT_EQ(entry.runs->runs[0].linkPage, 3u);
    EXPECT_EQ(entry.runs->runs[1].linkUri, "https://example.org/a?b=c");
    EXPECT_TRUE(runsFitText(*entry.runs, 2));
    EXPECT_FALSE(runsFitText(*entry.runs, 1));

    const std::vector<uint8_t> good = encodeTextRuns(runs);
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const std::vector<std::vector<uint8_t>> damaged = {
        {},                                                  // no head
        std::vector<uint8_t>(good.begin(), good.end() - 1),  // a URI cut short
        [&] {
            auto b = good;
            b.push_back(0);
            return b;
        }(),                        // bytes after the last run
        with(8, 200),               // more runs than bytes
        with(12, 1),                // the first run not at 0
        with(12 + 17 + 15 + 6, 0),  // the second run not after it
        with(8, 0),                 // no runs at all
        with(4, 10),                // no such heading level
    };
    for (size_t k = 0; k < damaged.size(); ++k)
        EXPECT_FALSE(decodeTextRuns(damaged[k])) << "case " << k;
}

TEST(VersionedForm, FamilyWidthsRoundTrip) {
    const std::vector<FaceWidths> faces = {
        {"DejaVu Sans", kRunBold, {{u' ', 348}, {u'A', 774}, {u'\u00e9', 685}, {u'\u4e00', 1000}}},
        {"Latin Modern Roman", 0, {{u'a', 500}}}};
    PageLayout page = everyKind();
    page.entries.push_back(extensionEntry(kFamilyWidthsType, encodeFamilyWidths(faces)));
    TempDir dir;
    writeFile(dir / "w.tmp",
              writeChain(oneOf(std::move(page)), dir / "w.doc", InterchangeForm::Versioned));
    const ReadBack read = readBack(dir / "w.tmp");
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.entries.size(), 7u);
    const ReadEntry &entry = read.entries[6];
    EXPECT_EQ(entry.type, kFamilyWidthsType);
    ASSERT_TRUE(entry.familyWidths);
    ASSERT_EQ(entry.familyWidths->size(), 2u);
    const FaceWidths *bold = findFaceWidths(*entry.familyWidths, "DejaVu Sans", kRunBold);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->advance(u'A'), 774);
    EXPECT_EQ(bold->advance(u'\u00e9'), 685);
    EXPECT_EQ(bold->advance(u'\u4e00'), 1000);
    EXPECT_EQ(bold->advance(u'B'), -1);  // not given: the writer's faces measure it
    EXPECT_EQ(findFaceWidths(*entry.familyWidths, "DejaVu Sans", 0), nullptr);
    EXPECT_EQ(findFaceWidths(*entry.familyWidths, "Latin Modern Roman", 0)->advance(u'a'), 500);

    const std::vector<uint8_t> good = encodeFamilyWidths(faces);
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // The first face: style at 4, family length at 8, its 11 bytes, the count at 20, the
    // characters from 24 on (code, advance).
    const std::vector<std::vector<uint8_t>> damaged = {
        {},                                                  // no count
        std::vector<uint8_t>(good.begin(), good.end() - 1),  // an advance cut short
        [&] {
            auto b = good;
            b.push_back(0);
            return b;
        }(),             // bytes after the last face
        with(0, 200),    // more faces than bytes
        with(4, 4),      // a style bit that means nothing
        with(20, 200),   // more characters than bytes
        with(28, ' '),   // characters out of order
        with(27, 0x60),  // an advance no character has
        with(8, 250),    // a family longer than the payload
    };
    for (size_t k = 0; k < damaged.size(); ++k)
        EXPECT_FALSE(decodeFamilyWidths(damaged[k])) << "case " << k;
}

}  // namespace
}  // namespace docmint
