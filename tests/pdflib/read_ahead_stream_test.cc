#include "pdflib/read_ahead_stream.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace docmint {
namespace {

// The engine's own stream and ours, driven alike, must give the same bytes and positions: every
// way of reading, positioning and nesting the engine uses, across buffer ends, the ends of the
// blocks the streams share (more of them than are kept) and the file's end.
TEST(ReadAheadStream, GivesWhatTheEngineFileStreamGives) {
    test::TempDir dir;
    std::string bytes(700 * 1024, '\0');
    std::mt19937 random(7);
    for (char &c : bytes) c = static_cast<char>(random());
    test::writeFile(dir / "data.pdf", bytes);

    std::unique_ptr<GooFile> file = GooFile::open((dir / "data.pdf").string());
    ASSERT_TRUE(file);
    std::unique_ptr<BaseStream> engine(
        new FileStream(file.get(), 0, false, file->size(), Object(objNull)));
    std::unique_ptr<ReadAheadStream> ours = ReadAheadStream::open((dir / "data.pdf").string());
    ASSERT_TRUE(ours);
    EXPECT_FALSE(ReadAheadStream::open((dir / "missing.pdf").string()));

    // Each step acts on both streams and gives what it read, joined into one string.
    using Step = std::function<std::string(Stream &)>;
    const auto chars = [](Stream &s, int n) {
        std::string got;
        for (int i = 0; i < n; ++i) got += std::to_string(s.getChar()) + ",";
        return got + "@" + std::to_string(s.getPos());
    };
    // A move to `pos`, from the start or (`dir` -1) from the end.
    const auto to = [](Goffset pos, int dir = 0) -> Step {
        return [pos, dir](Stream &s) {
            s.setPos(pos, dir);
            return std::string();
        };
    };
    const std::vector<std::pair<const char *, Step>> steps = {
        {"reset",
         [](Stream &s) {
             s.reset();
             return std::to_string(s.getPos());
         }},
        {"look", [](Stream &s) { return std::to_string(s.lookChar()); }},
        {"block",
         [](Stream &s) {
             std::vector<unsigned char> out(100000);
             const int n = s.doGetChars(static_cast<int>(out.size()), out.data());
             return std::string(out.begin(), out.begin() + n) + "@" + std::to_string(s.getPos());
         }},
        {"to 290000", to(290000)},
        {"to 650000", to(650000)},
        {"to 5000 from end", to(5000, -1)},
        {"past the start from end", to(2000000, -1)},
        {"past the end", to(900000)},
        {"close",
         [](Stream &s) {
             s.close();
             return std::to_string(s.getPos());
         }},
    };
    const auto run = [&](Stream &s) {
        std::string trace;
        for (const auto &[name, step] : steps) {
            trace += name;
            trace += ":" + step(s) + ";";
            trace += chars(s, 3000) + ";";
        }
        return trace;
    };
    EXPECT_EQ(run(*ours), run(*engine));

    // A part of the file (as the engine makes for an object's stream), limited or not, copied,
    // and with its start moved.
    for (const bool limited : {true, false}) {
        std::unique_ptr<Stream> enginePart(
            static_cast<BaseStream *>(engine.get())
                ->makeSubStream(1000, limited, 70000, Object(objNull)));
        std::unique_ptr<Stream> ourPart(ours->makeSubStream(1000, limited, 70000, Object(objNull)));
        EXPECT_EQ(run(*ourPart), run(*enginePart)) << limited;
        std::unique_ptr<BaseStream> engineCopy(enginePart->getBaseStream()->copy());
        std::unique_ptr<BaseStream> ourCopy(ourPart->getBaseStream()->copy());
        engineCopy->moveStart(20);
        ourCopy->moveStart(20);
        EXPECT_EQ(run(*ourCopy), run(*engineCopy)) << limited;
    }
}

}  // namespace
}  // namespace docmint
