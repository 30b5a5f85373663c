// Choosing between the window and a run without window: docmint never links the window toolkit,
// a display is named by DISPLAY or WAYLAND_DISPLAY, and a window that cannot be shown leaves the
// run headless with one line on standard error.
#include "frontend/window_module.h"

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

std::string docmint() { return (test::binaryDir() / "frontend" / "docmint").string(); }

TEST(WindowModuleTest, TheProgramLoadsNoToolkitLibrary) {
    if (!test::haveProgram("ldd")) GTEST_SKIP() << "no ldd";
    const test::ProcessResult libraries = test::runProcess({"ldd", docmint()});
    ASSERT_TRUE(libraries.ok()) << libraries.err;
    EXPECT_NE(libraries.out.find("libc.so"), std::string::npos);
    EXPECT_EQ(libraries.out.find("Qt"), std::string::npos) << libraries.out;
}

// Sets or unsets a variable for the life of the object.
class Variable {
public:
    Variable(const char *name, const char *value) : name(name) {
        if (const char *old = std::getenv(name)) previous = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~Variable() { previous ? setenv(name, previous->c_str(), 1) : unsetenv(name); }

private:
    const char *name;
    std::optional<std::string> previous;
};

TEST(WindowModuleTest, ADisplayIsNamedByEitherVariableWhenNotEmpty) {
    struct Case {
        const char *display;
        const char *wayland;
        bool named;
    };
    for (const Case &c :
         {Case{nullptr, nullptr, false}, Case{"", "", false}, Case{":0", nullptr, true},
          Case{nullptr, "wayland-0", true}, Case{"", "wayland-1", true}}) {
        Variable display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(displayNamed(), c.named)
            << (c.display ? c.display : "(unset)") << " " << (c.wayland ? c.wayland : "(unset)");
    }
}

TEST(WindowModuleTest, WithoutItsModuleThereIsNoWindow) {
    // The module lies beside docmint, not beside this test program.
    CommandLine commandLine;
    WindowStart start{0, nullptr, &commandLine, false, convertFile};
    std::string whyNot;
    EXPECT_EQ(runWindow(start, whyNot), std::nullopt);
    EXPECT_EQ(whyNot, "the window module docmint_ui.so is not installed");
}

TEST(WindowModuleTest, AnUnreachableDisplayLeavesTheRunHeadlessAndSaysSoOnce) {
    test::IsolatedSettings settings;
    test::ProcessOptions options;
    options.env = {"DISPLAY=:65000", "WAYLAND_DISPLAY=",
                   "DOCMINT_PROFILE_DIR=" + (settings.dir() / "profile").string()};
    const test::ProcessResult run = test::runProcess({docmint(), "-h"}, options);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.rfind("Usage: Docmint [Option] <PDF File> [<RTF File>]\r\n", 0), 0u);
    EXPECT_EQ(run.err,
              "docmint: no window (the window system cannot be reached); running without "
              "window.\n");
}

TEST(WindowModuleTest, WithoutADisplayTheRunIsHeadlessWithoutAWord) {
    test::IsolatedSettings settings;
    test::ProcessOptions options;
    options.env = {"DISPLAY=", "WAYLAND_DISPLAY=",
                   "DOCMINT_PROFILE_DIR=" + (settings.dir() / "profile").string()};
    const test::ProcessResult run = test::runProcess({docmint(), "-?"}, options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace docmint
