/*
 * Gives tests scoped control of process-wide state: constructors change a folder, a resource limit
 * or environment variables, and destructors undo it. The settings class saves each variable
 * through swapEnv and puts it back through restoreEnv, with its folder owned by a TempDir member
 * that outlives the destructor's body. The free functions read and write whole files in binary and
 * find the source and build trees.
 */
#include "tests/support/test_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace docmint::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "docmint-test-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so pattern holds the real name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit limit = old_;
    // Only the soft limit is lowered. With the hard limit unchanged, the destructor may raise it
    // again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}

namespace {
void swapEnv(const char *name, const std::string &value, std::string &old, bool &had) {
    if (const char *current = std::getenv(name)) {
        // The value is copied before setenv, which may invalidate the pointer from getenv.
        old = current;
        had = true;
    }
    setenv(name, value.c_str(), 1);
}
void restoreEnv(const char *name, const std::string &old, bool had) {
    // A variable that was unset is removed again, which differs from setting it to an empty
    // string.
    if (had)
        setenv(name, old.c_str(), 1);
    else
        unsetenv(name);
}
}  // namespace

IsolatedSettings::IsolatedSettings() {
    std::filesystem::create_directories(dir_.path() / "profile");
    std::filesystem::create_directories(dir_.path() / "program");
    swapEnv("DOCMINT_PROFILE_DIR", (dir_.path() / "profile").string(), oldProfile_, hadProfile_);
    swapEnv("DOCMINT_PROGRAM_DIR", (dir_.path() / "program").string(), oldProgram_, hadProgram_);
    // The cache folder is only named here, not created like the other two.
    swapEnv("XDG_CACHE_HOME", (dir_.path() / "cache").string(), oldCache_, hadCache_);
}

IsolatedSettings::~IsolatedSettings() {
    restoreEnv("DOCMINT_PROFILE_DIR", oldProfile_, hadProfile_);
    restoreEnv("DOCMINT_PROGRAM_DIR", oldProgram_, hadProgram_);
    restoreEnv("XDG_CACHE_HOME", oldCache_, hadCache_);
}

std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::filesystem::path sourceDir() {
    const char *dir = std::getenv("DOCMINT_SOURCE_DIR");
    return dir ? dir : ".";
}

std::filesystem::path binaryDir() {
    const char *dir = std::getenv("DOCMINT_BINARY_DIR");
    return dir ? dir : ".";
}

}  // namespace docmint::test
