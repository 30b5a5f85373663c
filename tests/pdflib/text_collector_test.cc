#include "capture/text_collector.h"
#include "config/codepage.h"
#include "tests/capture/capture_harness.h"
#include "tests/support/fixture_pdfs.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

namespace docmint {
namespace {

// One run to feed: its text, its left edge, the width of each unit and its top and bottom.
struct RunSpec {
    std::u16string text;
    double x;
    double unitWidth;
    double yMin;
    double yMax;
};

void feed(TextCollector &collector, const RunSpec &run) {
    collector.beginRunAt(run.yMin, run.yMax);
    std::vector<uint16_t> units(run.text.begin(), run.text.end());
    collector.addUnitsAt(run.x, run.unitWidth, units.data(), static_cast<int>(units.size()));
    collector.endRun();
}

std::vector<std::u16string> texts(const TextCollector &collector) {
    std::vector<std::u16string> out;
    for (const TextRun &run : collector.runs())
        out.emplace_back(run.codes.begin(), run.codes.end());
    return out;
}

std::string format(const TextCollector &collector) {
    CodePageConverter converter("UTF-8");
    return collector.formatText("\n", converter);
}

// ---- Runs and reading order

struct OrderCase {
    const char *name;
    std::vector<RunSpec> runs;             // in the order they are shown
    std::vector<std::u16string> expected;  // runs after joinRuns, in reading order
};

class ReadingOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(ReadingOrder, RunsEndUpTopToBottomLeftToRight) {
    TextCollector collector;
    for (const RunSpec &run : GetParam().runs) feed(collector, run);
    collector.joinRuns();
    EXPECT_EQ(texts(collector), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingOrder,
    testing::Values(
        OrderCase{"InOrder",
                  {{u"one", 10, 5, 0, 10}, {u"two", 10, 5, 20, 30}, {u"three", 10, 5, 40, 50}},
                  {u"one", u"two", u"three"}},
        OrderCase{"BottomUp",
                  {{u"three", 10, 5, 40, 50}, {u"two", 10, 5, 20, 30}, {u"one", 10, 5, 0, 10}},
                  {u"one", u"two", u"three"}},
        // The right-hand run of a line shown first, with a lower line in between.
        OrderCase{"RightBeforeLeft",
                  {{u"right", 200, 5, 0, 10}, {u"below", 10, 5, 20, 30}, {u"left", 10, 5, 0, 10}},
                  {u"left", u"right", u"below"}},
        // Two columns shown column by column end up line by line.
        OrderCase{"Columns",
                  {{u"a1", 10, 5, 0, 10},
                   {u"a2", 10, 5, 20, 30},
                   {u"b1", 300, 5, 0, 10},
                   {u"b2", 300, 5, 20, 30}},
                  {u"a1", u"b1", u"a2", u"b2"}},
        // Empty runs are dropped.
        OrderCase{"EmptyRunDropped", {{u"", 10, 5, 0, 10}, {u"x", 10, 5, 0, 10}}, {u"x"}}),
    [](const testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

// ---- Joining: two runs 15.6 pixels high on one baseline, the second `gap` after the first.

struct JoinCase {
    const char *name;
    double gap;
    std::vector<std::u16string> expected;
};

class JoinRuns : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinRuns, JoinsNeighboursOfOneLine) {
    TextCollector collector;
    feed(collector, {u"ab", 10, 5, 100, 115.6});  // ends at 20
    feed(collector, {u"cd", 20 + GetParam().gap, 5, 100, 115.6});
    collector.joinRuns();
    EXPECT_EQ(texts(collector), GetParam().expected);
    if (collector.runs().size() == 1) {
        const TextRun &run = collector.runs().front();
        EXPECT_EQ(run.codes.size(), run.rightEdges.size());
        EXPECT_DOUBLE_EQ(run.xMax, 30 + GetParam().gap);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, JoinRuns,
    testing::Values(JoinCase{"ThreeApartGetsSpace", 3, {u"ab cd"}},
                    JoinCase{"OneApartNoSpace", 1, {u"abcd"}},
                    JoinCase{"SixteenApartStayApart", 16, {u"ab", u"cd"}},
                    JoinCase{"SevenOverlappingJoin", -7, {u"abcd"}},
                    JoinCase{"EightOverlappingStayApart", -7.9, {u"ab", u"cd"}}),
    [](const testing::TestParamInfo<JoinCase> &info) { return std::string(info.param.name); });

TEST(TextCollector, JoinKeepsTheCursorsUsable) {
    TextCollector collector;
    feed(collector, {u"a", 10, 5, 0, 10});
    feed(collector, {u"b", 15, 5, 0, 10});  // joined into "ab" at the end of the page
    collector.joinRuns();
    // Text arriving after the join (a run cut short, say) still lands in order.
    feed(collector, {u"c", 10, 5, 20, 30});
    feed(collector, {u"z", 10, 5, -20, -10});
    EXPECT_EQ(texts(collector), (std::vector<std::u16string>{u"z", u"ab", u"c"}));
}

// Where runs arriving in any order end up, as a walk over the list finds it: after the run
// inserted last when the new run goes there, else before the first run it goes before.
std::vector<size_t> walkedOrder(const std::vector<TextRun> &runs) {
    std::list<size_t> order;
    auto lastInserted = order.end(), insertBefore = order.end();
    for (size_t n = 0; n < runs.size(); ++n) {
        const TextRun &run = runs[n];
        const double height = run.yMax - run.yMin;
        const double y1 = run.yMin + 0.5 * height, y2 = run.yMin + 0.8 * height;
        auto goesBefore = [&](size_t r) {
            return y1 < runs[r].yMin || (y2 < runs[r].yMax && run.xMax < runs[r].xMin);
        };
        const bool afterLast =
            lastInserted == order.end() ||
            (y1 >= runs[*lastInserted].yMin &&
             (y2 >= runs[*lastInserted].yMax || run.xMax >= runs[*lastInserted].xMin));
        const bool beforeNext = insertBefore == order.end() || goesBefore(*insertBefore);
        if (!(afterLast && beforeNext))
            insertBefore = std::find_if(order.begin(), order.end(), goesBefore);
        lastInserted = order.insert(insertBefore, n);
    }
    return {order.begin(), order.end()};
}

TEST(TextCollector, ScatteredRunsTakeTheOrderAWalkGives) {
    // Thousands of runs in a fixed pseudo-random order: two far apart columns, lines of several
    // heights, repeated lines, and stretches that arrive in reading order. Each run's text is its
    // number, so the order can be read back.
    uint32_t state = 2024;
    auto next = [&](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) % range);
    };
    std::vector<RunSpec> specs;
    for (int i = 0; i < 6000; ++i) {
        const double top = (i % 7 < 3) ? i / 7 % 500 * 12 : next(600) * 10;
        const double x = (i % 2 == 0) ? next(300) : 1000 + next(300);
        const double height = 8 + next(3) * 4;
        specs.push_back(
            {std::u16string(1, static_cast<char16_t>(0x4E00 + i)), x, 5, top, top + height});
    }
    // Each run's box as the collector records it.
    std::vector<TextRun> boxes;
    for (const RunSpec &spec : specs) {
        TextCollector single;
        feed(single, spec);
        ASSERT_EQ(single.runs().size(), 1u);
        boxes.push_back(single.runs().front());
    }
    TextCollector collector;
    for (const RunSpec &spec : specs) feed(collector, spec);
    std::vector<size_t> collected;
    for (const TextRun &run : collector.runs()) collected.push_back(run.codes[0] - 0x4E00u);
    EXPECT_EQ(collected, walkedOrder(boxes));
}

TEST(TextCollector, NestedRunsCloseOnceAndClearPageForgetsRuns) {
    TextCollector collector;
    collector.beginRunAt(0, 10);
    collector.beginRunAt(50, 60);  // nested: same run
    uint16_t a = 'a';
    collector.addUnitsAt(1, 2, &a, 1);
    collector.endRun();
    EXPECT_TRUE(collector.hasOpenRun());
    collector.endRun();
    EXPECT_FALSE(collector.hasOpenRun());
    ASSERT_EQ(collector.runs().size(), 1u);
    EXPECT_EQ(collector.runs().front().yMin, 0);

    collector.beginRunAt(0, 10);
    collector.addUnitsAt(1, 2, &a, 1);
    collector.clearPage();
    EXPECT_TRUE(collector.runs().empty());
    EXPECT_FALSE(collector.hasOpenRun());
    EXPECT_EQ(collector.nestLevel(), 0);
}

TEST(TextCollector, RunLeftOpenAtPageEndKeepsItsText) {
    TextCollector collector;
    collector.beginRunAt(0, 10);
    uint16_t a = 'a';
    collector.addUnitsAt(1, 2, &a, 1);
    collector.joinRuns();
    EXPECT_EQ(texts(collector), std::vector<std::u16string>{u"a"});
}

// ---- Writing

struct WriteCase {
    const char *name;
    std::vector<RunSpec> runs;
    std::string expected;
};

class FormatText : public testing::TestWithParam<WriteCase> {};

TEST_P(FormatText, SkipsDuplicatesAndMarksVerticalGaps) {
    TextCollector collector;
    for (const RunSpec &run : GetParam().runs) feed(collector, run);
    collector.joinRuns();
    EXPECT_EQ(format(collector), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatText,
    testing::Values(
        WriteCase{"EmptyPage", {}, "\n\n"},
        WriteCase{"OneLine", {{u"Hello", 10, 6, 0, 10}}, "Hello\n\n"},
        // The same letter drawn twice in place (overprinted bold) is written once.
        WriteCase{"OverprintWrittenOnce", {{u"aa", 10, 0, 0, 10}}, "a\n\n"},
        WriteCase{"OverprintOffsetWrittenOnce", {{u"aa", 10.5, 0.6, 0, 14}}, "a\n\n"},
        // In large text (runs 60 pixels high), equal letters less than 5 pixels on are an
        // overprint, and a space less than 3 pixels on adds nothing.
        WriteCase{"LargeLettersFourApartOnce", {{u"ll", 10, 4, 0, 60}}, "l\n\n"},
        WriteCase{"LargeLettersFiveApartTwice", {{u"ll", 10, 5, 0, 60}}, "ll\n\n"},
        WriteCase{"LargeSpaceTwoAfterSkipped", {{u"a b", 10, 2, 0, 60}}, "ab\n\n"},
        WriteCase{"LargeSpaceThreeAfterKept", {{u"a b", 10, 3, 0, 60}}, "a b\n\n"},
        // At text sizes (11 points: runs about 14 pixels high) a doubled letter or a space
        // advances by a few pixels only, and is kept.
        WriteCase{"DoubledLettersOfText", {{u"office full", 10, 2.4, 0, 14}}, "office full\n\n"},
        WriteCase{"SpaceOfText", {{u"a b", 10, 2, 0, 14}}, "a b\n\n"},
        WriteCase{"ZeroWidthSpaceSkipped", {{u"a  b", 10, 0, 0, 14}}, "ab\n\n"},
        // Too far apart to join: one line, the words kept apart by one space.
        WriteCase{"FarApartOnOneLine",
                  {{u"left", 10, 5, 0, 10}, {u"right", 300, 5, 0, 10}},
                  "left right\n\n"},
        WriteCase{"FarApartWithTheirOwnSpace",
                  {{u"left ", 10, 5, 0, 10}, {u"right", 300, 5, 0, 10}},
                  "left right\n\n"},
        WriteCase{"TableRow",
                  {{u"North", 10, 5, 0, 10}, {u"120", 100, 5, 0, 10}, {u"135", 200, 5, 0, 10}},
                  "North 120 135\n\n"},
        // Vertical gaps under lines 10 pixels high, in line heights.
        WriteCase{"NextLineTouching", {{u"a", 10, 5, 0, 10}, {u"b", 10, 5, 10, 20}}, "a\nb\n\n"},
        WriteCase{"GapPointFour", {{u"a", 10, 5, 0, 10}, {u"b", 10, 5, 14, 24}}, "a\nb\n\n"},
        WriteCase{"GapOnePointFour", {{u"a", 10, 5, 0, 10}, {u"b", 10, 5, 24, 34}}, "a\n\nb\n\n"},
        WriteCase{"GapTwo", {{u"a", 10, 5, 0, 10}, {u"b", 10, 5, 30, 40}}, "a\n\n\nb\n\n"},
        WriteCase{"GapTenCappedAtFive",
                  {{u"a", 10, 5, 0, 10}, {u"b", 10, 5, 110, 120}},
                  "a\n\n\n\n\n\nb\n\n"},
        // A run of height 0 never joins and never makes the gap rule divide by zero.
        WriteCase{"FlatRuns", {{u"a", 10, 5, 0, 0}, {u"b", 10, 5, 30, 30}}, "a\n\n\n\n\n\nb\n\n"},
        WriteCase{"NonBmpCharacter", {{u"x\U0001F600y", 10, 5, 0, 10}}, "x\xF0\x9F\x98\x80y\n\n"},
        // A character beyond U+FFFF is compared whole: overprinted it is written once, and a
        // different one with the same high surrogate is kept.
        WriteCase{"NonBmpOverprintWrittenOnce",
                  {{u"\U0001F600\U0001F600", 10, 0, 0, 10}},
                  "\xF0\x9F\x98\x80\n\n"},
        WriteCase{"NonBmpNeighboursSharingTheirHighHalf",
                  {{u"\U0001F600\U0001F601", 10, 0, 0, 10}},
                  "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\n\n"}),
    [](const testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

TEST(TextCollector, FormatTextUsesTheCodePagePerUnit) {
    TextCollector collector;
    feed(collector, {u"\u00e9\u4e2d", 10, 5, 0, 10});
    CodePageConverter latin("WINDOWS-1252");
    EXPECT_EQ(collector.formatText("\r\n", latin), "\xE9?\r\n\r\n");
}

// ---- Graphics state, encoding and file

class EngineParameters : public testing::Test {
protected:
    void SetUp() override { globalParams = std::make_unique<GlobalParams>(); }
    void TearDown() override { globalParams.reset(); }
};

TEST_F(EngineParameters, RunGeometryComesFromTheTextStateAndTheDevice) {
    PDFRectangle page(0, 0, 612, 792);
    GfxState state(72, 72, &page, 0, true);  // device y = 792 - user y
    state.setTextMat(1, 0, 0, 1, 0, 0);
    state.setFont(nullptr, 12);
    state.setCharSpace(1);
    state.textMoveTo(72, 700);

    TextCollector collector;
    collector.setFontSize(&state);
    EXPECT_DOUBLE_EQ(collector.fontSize(), 12);
    collector.beginRun(&state);
    const uint16_t units[] = {'f', 'i'};
    // The advance includes the character spacing, which the run leaves out.
    collector.addGlyphs(&state, 72, 700, 6 + 1, 0, units, 2);
    // Far to the right: a new run.
    collector.addGlyphs(&state, 200, 700, 7, 0, units, 1);
    collector.endRun();
    ASSERT_EQ(collector.runs().size(), 2u);
    const TextRun &run = collector.runs().front();
    EXPECT_DOUBLE_EQ(run.xMin, 72);
    EXPECT_DOUBLE_EQ(run.xMax, 78);
    EXPECT_EQ(run.rightEdges, (std::vector<double>{75, 78}));
    EXPECT_DOUBLE_EQ(run.yMin, 92 - 0.95 * 12);
    EXPECT_DOUBLE_EQ(run.yMax, 92 + 0.35 * 12);
    EXPECT_DOUBLE_EQ(collector.runs().back().xMin, 200);
}

TEST_F(EngineParameters, WriteTextUsesTheEngineEncodingAndLineEnd) {
    test::IsolatedSettings settings;
    TextCollector collector;
    feed(collector, {u"Hi", 10, 5, 0, 10});
    feed(collector, {u"there", 10, 5, 10, 20});
    collector.joinRuns();
    EXPECT_EQ(collector.plainText(configuredCodePage()), "Hi\nthere\n\n");

    globalParams.reset();  // no engine parameters: nothing is written
    EXPECT_EQ(collector.plainText(configuredCodePage()), "");
}

}  // namespace
}  // namespace docmint

namespace docmint {
namespace {

// ---- Fed by the rendering device

std::vector<std::u16string> capturedRuns(const std::string &pdf) {
    test::WhiteCanvasDevice device;
    EXPECT_NE(test::capturePage(pdf, device), nullptr);
    return texts(device.collectedText());
}

double firstRunHeight(const std::string &pdf) {
    test::WhiteCanvasDevice device;
    EXPECT_NE(test::capturePage(pdf, device), nullptr);
    const auto &runs = device.collectedText().runs();
    return runs.empty() ? 0 : runs.front().yMax - runs.front().yMin;
}

TEST(TextCollectorOnDevice, InvisibleTextIsCollectedAndLinesKeepTheirOrder) {
    const std::string pdf = test::helveticaPdf(
        "BT /F1 12 Tf 72 600 Td (Second line) Tj ET BT /F1 12 Tf 3 Tr 72 700 Td (Hidden first) Tj "
        "ET");
    EXPECT_EQ(capturedRuns(pdf), (std::vector<std::u16string>{u"Hidden first", u"Second line"}));
}

TEST(TextCollectorOnDevice, Type3FontSizeFollowsTheWidthOfItsM) {
    // The same text at the same size in two Type 3 fonts whose "m" is 0.6 and 0.5 wide.
    auto pdfWithM = [](double mWidth) {
        test::PdfWriter w;
        int font = w.addType3Font({{'m', "m", mWidth, "0 0 d0"}, {'a', "a", 500, "0 0 d0"}});
        w.addPage(612, 792, "BT /F1 20 Tf 72 700 Td (ama) Tj ET", {{"F1", font}});
        return w.bytes();
    };
    const double normal = firstRunHeight(pdfWithM(600));
    ASSERT_GT(normal, 0);
    EXPECT_NEAR(firstRunHeight(pdfWithM(500)) / normal, 0.5 / 0.6, 1e-9);
}

}  // namespace
}  // namespace docmint
