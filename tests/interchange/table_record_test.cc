// The table record: its payload read back as written, damaged payloads refused, and a versioned
// file whose reader decodes it while an unknown record beside it is passed over.
#include "interchange/table_record.h"

#include "interchange/interchange_file.h"
#include "interchange/interchange_reader.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace docmint {
namespace {

// Two columns and two rows, since n + 1 edges bound n places. The wide cell fills row 0, left and
// right fill row 1, so each of the four places is covered exactly once. The damage cases rely on
// this shape: their word offsets hold only for three edges each way and the wide cell first.
TableRecord sample() {
    TableRecord t;
    t.columnEdges = {10, 60, 110};
    t.rowEdges = {5, 25, 45};
    TableCell wide;
    wide.columnSpan = 2;
    wide.shading = 0x00ABCDEF;
    wide.top = {2, 0x00112233};
    wide.paragraphs = {TableAlign::Centre};
    TableCell left;
    left.row = 1;
    left.paragraphs = {TableAlign::Left, TableAlign::Right};
    TableCell right;
    right.row = 1;
    right.column = 1;
    t.cells = {wide, left, right};
    return t;
}

// Writes the word low byte first. The offset counts words, not bytes, so 3 means bytes 12 to 15,
// which must already exist because nothing is resized here.
void putWord(std::vector<uint8_t> &bytes, size_t at, int32_t word) {
    for (int k = 0; k < 4; ++k)
        bytes[at * 4 + static_cast<size_t>(k)] = static_cast<uint8_t>(word >> (8 * k));
}

TEST(TableRecord, ReadsBackAsWritten) {
    const TableRecord t = sample();
    const std::optional<TableRecord> back = decodeTableRecord(encodeTableRecord(t));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, t);
    // One paragraph in wide, two in left and none in right.
    EXPECT_EQ(back->paragraphCount(), 3u);
}

TEST(TableRecord, DamagedPayloadsAreRefused) {
    // Word offsets: 0 columns, 1 rows, 2-4 column edges, 5-7 row edges, 8 cell count, 9 the first
    // cell's row, 10 its column, 11 row span, 12 column span, 23 its paragraph count.
    struct Case {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> damage;
    };
    // Each case breaks one rule of the sample. Edge word 3 turns 60 into 5, below the 10 before
    // it; span 3 overruns two columns; span 1 leaves row 0, column 1 bare; row 1 puts wide on top
    // of left and right. With 1 << 30 rows, the row edges alone would need 2^32 + 4 bytes, which
    // wraps to 4 in 32-bit arithmetic.
    const Case cases[] = {
        {"cut short", [](auto &b) { b.resize(b.size() - 4); }},
        {"one word more", [](auto &b) { b.resize(b.size() + 4); }},
        {"empty", [](auto &b) { b.clear(); }},
        {"no columns", [](auto &b) { putWord(b, 0, 0); }},
        {"huge grid", [](auto &b) { putWord(b, 1, 1 << 30); }},
        {"edges out of order", [](auto &b) { putWord(b, 3, 5); }},
        {"a cell past the grid", [](auto &b) { putWord(b, 12, 3); }},
        {"a cell over another", [](auto &b) { putWord(b, 9, 1); }},
        {"no span", [](auto &b) { putWord(b, 11, 0); }},
        {"more cells than the payload holds", [](auto &b) { putWord(b, 8, 4); }},
        {"a place left uncovered", [](auto &b) { putWord(b, 12, 1); }},
        {"too many paragraphs", [](auto &b) { putWord(b, 23, 1000000); }},
    };
    for (const Case &c : cases) {
        // Encoded afresh for each case, so that damage never adds up and a refusal belongs to the
        // named case alone.
        std::vector<uint8_t> bytes = encodeTableRecord(sample());
        c.damage(bytes);
        EXPECT_FALSE(decodeTableRecord(bytes).has_value()) << c.name;
    }
}

TEST(TableRecord, TheReaderDecodesItInTheVersionedForm) {
    test::TempDir dir;
    std::vector<PageLayout> chain(1);
    chain[0].laidOut = true;
    chain[0].entries.resize(3);
    chain[0].entries[0].type = kTableRecordType;
    chain[0].entries[0].extension = std::make_unique<ExtensionRecord>();
    chain[0].entries[0].extension->payload = encodeTableRecord(sample());
    chain[0].entries[1].type = kTableRecordType + 1;  // unknown: passed over
    chain[0].entries[1].extension = std::make_unique<ExtensionRecord>();
    // Three bytes, not a whole word, so the reader must skip by the exact byte length to land on
    // the text slot.
    chain[0].entries[1].extension->payload = {1, 2, 3};
    chain[0].entries[2].type = ENTRY_TEXT;
    chain[0].entries[2].text = std::make_unique<TextRecord>();
    chain[0].entries[2].text->text = "cell";
    std::optional<std::filesystem::path> path =
        writeInterchangeFile(chain, dir / "t.doc", InterchangeForm::Versioned);
    ASSERT_TRUE(path);
    InterchangeReader reader;
    ASSERT_TRUE(reader.open(*path));
    PageHead head;
    ASSERT_TRUE(reader.nextPage(head));
    ReadEntry entry;
    ASSERT_TRUE(reader.nextEntry(entry));
    ASSERT_TRUE(entry.table.has_value());
    EXPECT_EQ(*entry.table, sample());
    // The same entry is reused, so the table decoded before must be cleared for the next check to
    // hold.
    ASSERT_TRUE(reader.nextEntry(entry));
    EXPECT_FALSE(entry.table.has_value());
    ASSERT_TRUE(reader.nextEntry(entry));
    EXPECT_EQ(entry.text.text, "cell");
}

}  // namespace
}  // namespace docmint
