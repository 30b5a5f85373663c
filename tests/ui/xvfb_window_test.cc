// The real program under a virtual X server: its window appears, its client area has the size of
// its dialog units, and it is not blank; Esc ends it. A bad command line shows the usage dialog,
// whose OK ends the program with status 1. The screenshots (the main window at scale factors 1
// and 2, the usage dialog) are kept under the build tree, in tests/ui/screenshots/, for a person
// to look at.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QMenuBar>
#include <QSet>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"
#include "tests/support/test_env.h"
#include "tests/ui/ui_test_support.h"
#include "ui/dialog_units.h"

extern char **environ;

namespace docmint {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How far the measured client area may be from the one the dialog units give.
constexpr double kSizeTolerance = 0.15;
// A window that shows its controls has many colours; a blank one has one or two.
constexpr int kMinColours = 20;

// A program running beside the test, ended when the object goes.
class Background {
public:
    Background(const std::vector<std::string> &argv, const std::vector<std::string> &env,
               int keepFd = -1) {
        std::vector<std::string> environment;
        for (char **e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced =
                name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" || name == "QT_SCALE_FACTOR";
            for (const std::string &x : env)
                replaced = replaced || x.substr(0, x.find('=')) == name;
            if (!replaced) environment.push_back(entry);
        }
        environment.insert(environment.end(), env.begin(), env.end());
        std::vector<char *> args, envp;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string &e : environment) envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, keepFd >= 0 ? keepFd + 1 : 3);
        if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background() {
        if (pid <= 0 || status) return;
        // Asked first, so that a server removes its lock file and socket, which the next
        // server would otherwise have to step around.
        ::kill(pid, SIGTERM);
        if (!waitFor(5s)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    bool started() const { return pid > 0; }
    // The exit status once it has ended within `limit`; -1 for an end by a signal.
    std::optional<int> waitFor(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!status && std::chrono::steady_clock::now() < until) {
            int raw = 0;
            if (::waitpid(pid, &raw, WNOHANG) == pid)
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            else
                std::this_thread::sleep_for(50ms);
        }
        return status;
    }

private:
    pid_t pid = -1;
    std::optional<int> status;
};

// The window's picture from xwd's output (any 24- or 32-bit true-colour image).
std::optional<QImage> fromXwd(const std::string &data) {
    auto card = [&](size_t index) -> uint32_t {
        const auto *p = reinterpret_cast<const unsigned char *>(data.data()) + 4 * index;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    if (data.size() < 100) return std::nullopt;
    const uint32_t headerSize = card(0), width = card(4), height = card(5), byteOrder = card(7),
                   bitsPerPixel = card(11), bytesPerLine = card(12), redMask = card(14),
                   greenMask = card(15), blueMask = card(16), colours = card(19);
    const size_t start = headerSize + 12 * size_t(colours);
    if (bitsPerPixel != 32 || data.size() < start + size_t(bytesPerLine) * height)
        return std::nullopt;
    auto channel = [](uint32_t pixel, uint32_t mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
        return int((pixel >> shift) & 0xFF);
    };
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const auto *p = reinterpret_cast<const unsigned char *>(data.data()) + start +
                            y * bytesPerLine + 4 * x;
            const uint32_t pixel = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 |
                                                        uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                                                  : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 |
                                                        uint32_t(p[2]) << 8 | p[3];
            image.setPixel(
                int(x), int(y),
                qRgb(channel(pixel, redMask), channel(pixel, greenMask), channel(pixel, blueMask)));
        }
    return image;
}

class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *tool : {"Xvfb", "xdotool", "xwd"})
            if (!test::haveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        test::application();

        // The server says its display number on the pipe once it accepts connections.
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        ::fcntl(fds[1], F_SETFD, 0);  // the server keeps the end it writes to
        // -noreset: a server resets when its last client leaves, and refuses connections while it
        // does, so that the program starting just as a look at the screen ends could find none.
        server = std::make_unique<Background>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "1280x1024x24", "-dpi", "96", "-nolisten", "tcp", "-noreset"},
            std::vector<std::string>{}, fds[1]);
        ::close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c;
        while (::poll(&ready, 1, 30000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display = ":" + number;

        fs::create_symlink(test::binaryDir() / "writer" / "scrivex", dir / "scrivex");
        fs::create_directories(dir / "profile");
    }

    test::ProcessResult onDisplay(std::vector<std::string> argv) {
        test::ProcessOptions options;
        options.env = {"DISPLAY=" + display};
        return test::runProcess(argv, options);
    }

    // The id of the window with this caption, once it is shown.
    std::optional<std::string> findWindow(const std::string &caption) {
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < until) {
            test::ProcessResult found =
                onDisplay({"xdotool", "search", "--onlyvisible", "--name", "^" + caption + "$"});
            if (found.ok() && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
            std::this_thread::sleep_for(200ms);
        }
        return std::nullopt;
    }

    // docmint with these arguments on the virtual display, with private settings.
    std::unique_ptr<Background> startDocmint(std::vector<std::string> args, int scale = 1) {
        args.insert(args.begin(), (test::binaryDir() / "frontend" / "docmint").string());
        return std::make_unique<Background>(
            args, std::vector<std::string>{"DISPLAY=" + display,
                                           "DOCMINT_PROFILE_DIR=" + (dir / "profile").string(),
                                           "DOCMINT_PROGRAM_DIR=" + dir.path().string(),
                                           "QT_SCALE_FACTOR=" + std::to_string(scale)});
    }

    // The window's picture once it shows its controls (many colours), saved as `name`.png under
    // the build tree; nothing when xwd fails.
    std::optional<QImage> photograph(const std::string &window, const std::string &name) {
        std::optional<QImage> shot;
        const auto until = std::chrono::steady_clock::now() + 30s;
        do {
            std::this_thread::sleep_for(300ms);
            test::ProcessResult xwd = onDisplay({"xwd", "-silent", "-id", window});
            if (!xwd.ok()) return std::nullopt;
            shot = fromXwd(xwd.out);
            if (!shot) return std::nullopt;
        } while (colours(*shot) < kMinColours && std::chrono::steady_clock::now() < until);
        const fs::path folder = test::binaryDir() / "tests" / "ui" / "screenshots";
        fs::create_directories(folder);
        shot->save(QString::fromStdString((folder / (name + ".png")).string()));
        return shot;
    }

    static int colours(const QImage &image) {
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
        return int(seen.size());
    }

    // Gives the window the keyboard and presses a key there.
    void press(const std::string &window, const std::string &key) {
        onDisplay({"xdotool", "windowfocus", "--sync", window});
        onDisplay({"xdotool", "key", key});
    }

    std::unique_ptr<Background> server;
    std::string display;
    test::TempDir dir;
};

class XvfbWindowTest : public XvfbTest, public ::testing::WithParamInterface<int> {};

TEST_P(XvfbWindowTest, TheWindowHasItsSizeInDialogUnitsIsNotBlankAndEscEndsIt) {
    const int scale = GetParam();
    std::unique_ptr<Background> program = startDocmint({}, scale);
    ASSERT_TRUE(program->started());
    const std::optional<std::string> window = findWindow("Varnel PDF to Word Converter");
    ASSERT_TRUE(window) << "no window appeared";
    const std::optional<QImage> shot =
        photograph(*window, "main-window-scale-" + std::to_string(scale));
    ASSERT_TRUE(shot) << "xwd gave no picture";
    EXPECT_GE(colours(*shot), kMinColours) << "blank window";

    // The client area below the menu bar: 305 x 126 dialog units of the window's font.
    const QSize client = ui::DialogUnits(ui::standInFont("Arial", 8)).size(305, 126) * scale;
    QMenuBar menu;
    menu.addMenu("&File");
    menu.addMenu("&Help");
    const int menuHeight = menu.sizeHint().height() * scale;
    const double width = shot->width(), height = shot->height() - menuHeight;
    EXPECT_NEAR(width / client.width(), 1.0, kSizeTolerance) << width << " for " << client.width();
    EXPECT_NEAR(height / client.height(), 1.0, kSizeTolerance)
        << height << " for " << client.height();

    // Esc in the idle window ends the program with status 0.
    press(*window, "Escape");
    const std::optional<int> status = program->waitFor(60s);
    ASSERT_TRUE(status) << "docmint did not end on Esc";
    EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(ScaleFactors, XvfbWindowTest, ::testing::Values(1, 2));

TEST_F(XvfbTest, ABadCommandLineShowsTheUsageDialogAndEndsWithOne) {
    std::unique_ptr<Background> program = startDocmint({"-f", "abc"});
    ASSERT_TRUE(program->started());
    const std::optional<std::string> usage = findWindow("Command line usage");
    ASSERT_TRUE(usage) << "no usage dialog appeared";
    const std::optional<QImage> shot = photograph(*usage, "usage-dialog");
    ASSERT_TRUE(shot);
    EXPECT_GE(colours(*shot), kMinColours);
    press(*usage, "Return");  // OK is the default button
    const std::optional<int> status = program->waitFor(60s);
    ASSERT_TRUE(status) << "docmint did not end when the usage dialog closed";
    EXPECT_EQ(*status, 1);
}

}  // namespace
}  // namespace docmint
