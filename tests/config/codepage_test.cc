/*
 * Runs CodePageConverter through tables of cases in both directions, then through a long round
 * trip, an unknown name and the choice made by config.ini. The tables pin that input which cannot
 * be converted is replaced and not dropped: U+FFFD where the target is Unicode, ? where a code
 * page lacks the character. They also pin how many replacements a broken stretch gives.
 */
#include "config/codepage.h"

#include <string>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

struct FromUtf16Case {
    const char *codePage;
    std::u16string units;
    std::string bytes;
};

// Some literals are split because a hex escape runs on over following hex digits: \xBD directly
// before b would be read as one escape. Strings with a zero inside are given a length, since the
// plain constructor stops there.
const FromUtf16Case kFromUtf16[] = {
    {"UTF-8", u"Abc", "Abc"},
    {"UTF-8", u"\u00e9\u20ac\u4e2d", "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD"},
    {"UTF-8", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"UTF-8", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    {"UTF-8", std::u16string{u'a', char16_t(0xD800), u'b'},
     "a\xEF\xBF\xBD"
     "b"},                                                               // lone high
    {"UTF-8", std::u16string{char16_t(0xDC00)}, "\xEF\xBF\xBD"},         // lone low
    {"UTF-8", std::u16string{u'x', char16_t(0xD83D)}, "x\xEF\xBF\xBD"},  // high at the end
    {"utf8", u"\u00e9", "\xC3\xA9"},
    {"CP1252", u"Caf\u00e9 \u20ac5",
     "Caf\xE9 \x80"
     "5"},
    {"CP1252", u"a\u4e2db", "a?b"},
    {"CP1252", u"\U0001F600!", "?!"},  // a surrogate pair is one character: one "?"
    {"CP1252", std::u16string{u'a', char16_t(0xD800), u'b'}, "a?b"},
    {"CP1252", std::u16string{u'a', char16_t(0xD800)}, "a?"},
    {"ISO-8859-1", u"\u00ff\u20ac", "\xFF?"},
    {"GBK", u"a\u4e2d\U0001F600", "a\xD6\xD0?"},
    {"no-such-code-page", u"\u00e9", "\xC3\xA9"},  // unknown: converted as UTF-8
    // Single units, which the converter remembers once converted.
    {"UTF-8", u"A", "A"},
    {"UTF-8", std::u16string(1, u'\0'), std::string(1, '\0')},
    {"CP1252", u"\u00e9", "\xE9"},
    {"CP1252", std::u16string{char16_t(0x81)}, "?"},  // no form in that code page
    {"GBK", u"\u00b7", "\xA1\xA4"},
};

TEST(CodePage, FromUtf16) {
    for (const FromUtf16Case &c : kFromUtf16) {
        // A converter per case, so for a one-unit entry the first call converts and the second
        // meets the remembered result.
        CodePageConverter converter(c.codePage);
        EXPECT_EQ(converter.fromUtf16(c.units), c.bytes) << c.codePage;
        // The converter is reused: a second call gives the same result.
        EXPECT_EQ(converter.fromUtf16(c.units), c.bytes) << c.codePage;
    }
}

struct ToUtf16Case {
    const char *codePage;
    std::string bytes;
    std::u16string units;
};

// A sequence that starts well and is cut short gives one U+FFFD. One whose second byte may not
// follow its first gives one per byte: ED allows 80 to 9F after it, so A0 breaks off at once, and
// F4 allows up to 8F, so 90 does.
const ToUtf16Case kToUtf16[] = {
    {"UTF-8", "Abc", u"Abc"},
    {"UTF-8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00e9\u20ac\U0001F600"},
    {"UTF-8",
     "a\xFF"
     "b",
     u"a\uFFFDb"},  // a byte that never starts a character
    {"UTF-8",
     "a\x80"
     "b",
     u"a\uFFFDb"},  // stray continuation byte
    {"UTF-8",
     "a\xE2\x82"
     "b",
     u"a\uFFFDb"},                                               // cut-off sequence: one U+FFFD
    {"UTF-8", "a\xE2\x82", u"a\uFFFD"},                          // cut off at the end
    {"UTF-8", "\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
    {"UTF-8", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
    {"UTF-8", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    {"CP1252", "Caf\xE9 \x80", u"Caf\u00e9 \u20ac"},
    {"CP1252",
     "a\x81"
     "b",
     u"a\uFFFDb"},  // unassigned in that code page
    {"ISO-8859-1", "\xFF", u"\u00ff"},
    {"GBK", "\xD6\xD0", u"\u4e2d"},
    {"GBK", "a\xD6", u"a\uFFFD"},  // cut off at the end: one U+FFFD
};

TEST(CodePage, ToUtf16) {
    for (const ToUtf16Case &c : kToUtf16) {
        CodePageConverter converter(c.codePage);
        EXPECT_EQ(converter.toUtf16(c.bytes), c.units) << c.codePage << " " << c.bytes;
    }
}

TEST(CodePage, Utf8RoundTripOfEveryCharacter) {
    CodePageConverter converter("UTF-8");
    std::u16string all;
    // Below U+10000 the step is 1, above it 97, which still takes in some 10,800 characters and
    // keeps the string short. Surrogates are left out because a lone one turns into U+FFFD and
    // would not come back.
    for (char32_t code = 1; code <= 0x10FFFF; code += (code < 0x10000 ? 1 : 97)) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        if (code < 0x10000) {
            all.push_back(static_cast<char16_t>(code));
        } else {
            // For U+1F600 the difference is 0xF600: its upper bits 0x3D give D83D, its lower ten
            // 0x200 give DE00.
            all.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
    }
    EXPECT_EQ(converter.toUtf16(converter.fromUtf16(all)), all);
}

TEST(CodePage, UnknownCodePageFallsBackToUtf8) {
    CodePageConverter converter("no-such-code-page");
    // codePage() names the page in use, not the one asked for.
    EXPECT_EQ(converter.codePage(), "UTF-8");
    EXPECT_EQ(converter.toUtf16("\xC3\xA9"), u"\u00e9");
}

TEST(CodePage, ComesFromConfigIni) {
    test::IsolatedSettings settings;
    EXPECT_EQ(configuredCodePage(), "UTF-8");
    EXPECT_EQ(CodePageConverter(configuredCodePage()).codePage(), "UTF-8");

    test::writeFile(dataConfigPath(), "[Docmint]\nCharSpaces=100\nCodePage=CP1252\n");
    EXPECT_EQ(configuredCodePage(), "CP1252");
    CodePageConverter converter(configuredCodePage());
    EXPECT_EQ(converter.codePage(), "CP1252");
    EXPECT_EQ(converter.fromUtf16(u"\u00e9\u4e2d"), "\xE9?");

    // An empty value counts as no value. The file is read again for the next call, so the change
    // takes effect at once.
    test::writeFile(dataConfigPath(), "[Docmint]\nCodePage=\n");
    EXPECT_EQ(configuredCodePage(), "UTF-8");
}

}  // namespace
}  // namespace docmint
