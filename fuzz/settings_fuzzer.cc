// The settings store on any file: the input's first byte picks a setting of the table, the bytes
// up to the first zero byte are the value written to it, and the rest is the file as a user may
// have edited it. Reading every setting must never fail, and a write must store its value and
// leave every other setting reading as it did.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "config/settings_table.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace docmint;

// A default no file holds, so that a missing key can be told from any value.
constexpr std::string_view kMissing = "\x01missing";

// The keys of the table, numbered ones with their first two numbers.
std::vector<std::pair<std::string, std::string>> tableKeys() {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const Setting &setting : kEverySetting) {
        if (setting.numbered) {
            for (int n = 1; n <= 2; ++n)
                keys.emplace_back(setting.section, numberedKey(setting, n));
        } else {
            keys.emplace_back(setting.section, setting.key);
        }
    }
    return keys;
}

// What a value written reads back as: its first line, without blanks around it, and without one
// pair of quotes around the whole.
std::string readsBackAs(std::string_view value) {
    value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    constexpr std::string_view blanks = " \t\r\f\v";
    const size_t first = value.find_first_not_of(blanks);
    if (first == std::string_view::npos) return "";
    value = value.substr(first, value.find_last_not_of(blanks) - first + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::scratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::vector<std::pair<std::string, std::string>> keys = tableKeys();
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    const size_t zero = bytes.find('\0');
    const std::string_view value = bytes.substr(0, zero);
    const std::string_view file = zero == std::string_view::npos ? "" : bytes.substr(zero + 1);
    const size_t chosen = data[0] % keys.size();
    const std::string &section = keys[chosen].first;
    const std::string &key = keys[chosen].second;

    const std::filesystem::path path = fuzz::scratchDir() / "settings.ini";
    {
        std::FILE *out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) return 0;
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    std::vector<std::string> before;
    for (const auto &[s, k] : keys) {
        before.push_back(readTextFrom(path, s, k, kMissing));
        readIntFrom(path, s, k, -1);
    }

    if (!writeTextTo(path, section, key, value)) std::abort();  // a readable file takes a write
    if (readTextFrom(path, section, key, kMissing) != readsBackAs(value)) std::abort();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i == chosen || keys[i] == keys[chosen]) continue;
        // Section and key names compare without regard to case.
        if (readTextFrom(path, keys[i].first, keys[i].second, kMissing) != before[i]) std::abort();
    }
    return 0;
}
