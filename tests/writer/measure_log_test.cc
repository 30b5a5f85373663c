// The survey's fits kept for the writing of the document: handed back in order, never for another
// record, and not at all where they cannot be kept.
#include "writer/measure_log.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace docmint {
namespace {

TextRecord recordAt(int32_t k) {
    TextRecord r{};
    r.x = k;
    r.y = 2 * k;
    r.width = 300 + k;
    r.height = 40;
    return r;
}

std::u16string textOf(int32_t k) { return u"line " + std::u16string(k % 7 + 1, u'x'); }

RecordFits fitsOf(int32_t k) {
    RecordFits fits;
    fits.layoutEm = 10 + k % 5;
    fits.measured = k % 3 != 0;
    fits.tolerance = 2.5 + k;
    for (size_t f = 0; f < std::size(fits.faces); ++f)
        fits.faces[f] = {0.25 * k + f, -1.5 * k, 10 + 0.05 * f};
    return fits;
}

bool same(const RecordFits &a, const RecordFits &b) {
    bool equal = a.layoutEm == b.layoutEm && a.measured == b.measured && a.tolerance == b.tolerance;
    for (size_t f = 0; f < std::size(a.faces); ++f) {
        equal = equal && a.faces[f].miss == b.faces[f].miss &&
                a.faces[f].leftOver == b.faces[f].leftOver && a.faces[f].em == b.faces[f].em;
    }
    return equal;
}

TEST(MeasureLog, GivesBackEveryRecordsFitsInOrder) {
    MeasureLog log;
    const int32_t count = 2500;  // several writes and reads
    for (int32_t k = 0; k < count; ++k) log.append(recordAt(k), textOf(k), fitsOf(k));
    for (int32_t k = 0; k < count; ++k) {
        const std::optional<RecordFits> kept = log.next(recordAt(k), textOf(k));
        ASSERT_TRUE(kept) << k;
        EXPECT_TRUE(same(*kept, fitsOf(k))) << k;
    }
    EXPECT_FALSE(log.next(recordAt(count), textOf(count)));  // none beyond the last
}

// A record other than the one kept next (another place, another text of the same length) gets
// nothing, and nor does any record after it.
TEST(MeasureLog, AnotherRecordGetsNothingFromThereOn) {
    for (const int variant : {0, 1}) {
        MeasureLog log;
        for (int32_t k = 0; k < 5; ++k) log.append(recordAt(k), textOf(k), fitsOf(k));
        EXPECT_TRUE(log.next(recordAt(0), textOf(0)));
        TextRecord moved = recordAt(1);
        std::u16string text = textOf(1);
        if (variant == 0)
            moved.y += 1;
        else
            text.back() = u'y';
        EXPECT_FALSE(log.next(moved, text));
        EXPECT_FALSE(log.next(recordAt(2), textOf(2)));
    }
}

TEST(MeasureLog, KeepsNothingWhereItCannot) {
    test::TempDir dir;
    const char *before = std::getenv("TMPDIR");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("TMPDIR", (dir.path() / "missing").c_str(), 1);
    MeasureLog log;
    if (before != nullptr)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    log.append(recordAt(0), textOf(0), fitsOf(0));
    EXPECT_FALSE(log.next(recordAt(0), textOf(0)));
}

}  // namespace
}  // namespace docmint
