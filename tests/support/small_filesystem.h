// A real file system of a few kilobytes, for tests of what a full disk does: a memory file system
// (tmpfs) mounted in a private mount namespace that a child process holds, so that nothing outside
// the test sees it and it disappears with the child. The test reaches it through the child's root
// (/proc/<pid>/root/...), and so does every program the test starts with a path into it.
//
//   test::SmallFilesystem disk(64 * 1024);
//   if (!disk.available()) GTEST_SKIP() << disk.whyUnavailable();
//   ... write to disk.path() / "out.doc" until ENOSPC ...
//
// Mounting needs root (as the tests have in CI); without it available() is false.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include <sys/types.h>

#include "tests/support/test_env.h"

namespace docmint::test {

class SmallFilesystem {
public:
    explicit SmallFilesystem(size_t bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool available() const { return !path_.empty(); }
    std::string whyUnavailable() const { return why_; }
    // The file system's root folder, as this process and its children reach it.
    const std::filesystem::path &path() const { return path_; }

private:
    TempDir mountPoint_;
    pid_t holder_ = -1;
    int control_ = -1;  // closing it lets the holder end
    std::filesystem::path path_;
    std::string why_;
};

}  // namespace docmint::test
