// The manual page of docmint names every option its command line takes.
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/command_line.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

// The options the parser takes: every "-" and one printable character that it does not leave in
// place as an argument it passed over. An option that takes a value is given one. "--", which ends
// the options, is described before them.
std::vector<std::string> acceptedOptions() {
    std::vector<std::string> options;
    for (char c = '!'; c <= '~'; ++c) {
        if (c == '-') continue;
        const std::string option = std::string("-") + c;
        if (parseCommandLine({option, "1"}).rest != std::vector<std::string>{option, "1"})
            options.push_back(option);
    }
    return options;
}

// The tags of the items (".TP" and the line after it) in the page's section `name`.
std::vector<std::string> itemTags(const std::string &page, const std::string &name) {
    std::istringstream lines(page);
    std::vector<std::string> tags;
    bool inSection = false, tagNext = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".SH", 0) == 0) inSection = line == ".SH " + name;
        if (!inSection) continue;
        if (tagNext) tags.push_back(line);
        tagNext = line == ".TP";
    }
    return tags;
}

// True when a tag names the option: "\-x" (the page's hyphen) not followed by a letter or digit.
bool namesOption(const std::string &tag, const std::string &option) {
    const std::string written = "\\-" + option.substr(1);
    for (size_t at = tag.find(written); at != std::string::npos; at = tag.find(written, at + 1)) {
        const size_t after = at + written.size();
        if (after == tag.size() || !std::isalnum(static_cast<unsigned char>(tag[after])))
            return true;
    }
    return false;
}

TEST(ManualPageTest, DocmintPageHasAnItemForEveryOption) {
    const std::string page = test::readFile(test::sourceDir() / "doc" / "man" / "docmint.1");
    ASSERT_FALSE(page.empty());
    const std::vector<std::string> tags = itemTags(page, "OPTIONS");
    const std::vector<std::string> options = acceptedOptions();
    // The ten letters of the usage text and "-?".
    EXPECT_EQ(options.size(), 11u);
    for (const std::string &option : options) {
        bool found = false;
        for (const std::string &tag : tags) found = found || namesOption(tag, option);
        EXPECT_TRUE(found) << option << " has no item under OPTIONS";
    }
}

}  // namespace
}  // namespace docmint
