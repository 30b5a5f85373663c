// The PDF file as the engine reads it. The engine's own file stream asks the system for 256 bytes
// at a time wherever it reads, so that a page's content of some kilobytes costs a read per 256
// bytes, and it reads the objects that every page looks up (its fonts, say) again for each page.
// This stream reads 1 KiB where it starts afresh (an object looked up in the middle of the file)
// and twice as much at every further step in order, up to 64 KiB, from the file's blocks of
// 64 KiB, the last few of which the streams of one file share: a long content stream or picture
// costs a few reads, and objects looked up again mostly cost none. It gives the same bytes at the
// same positions as the engine's stream.
#pragma once

#include <Object.h>
#include <Stream.h>
#include <goo/gfile.h>

#include <memory>
#include <string>

namespace docmint {

class ReadAheadStream final : public BaseStream {
public:
    // The file's blocks read last, shared by the streams of one file.
    class Blocks;

    // The whole file, or null when it cannot be opened (errno tells why).
    static std::unique_ptr<ReadAheadStream> open(const std::string &fileName);

    ReadAheadStream(std::shared_ptr<Blocks> file, Goffset start, bool limited, Goffset length,
                    Object &&dict);
    ~ReadAheadStream() override;

    BaseStream *copy() override;
    Stream *makeSubStream(Goffset start, bool limited, Goffset length, Object &&dict) override;
    StreamKind getKind() const override { return strWeird; }
    void reset() override;
    void close() override;
    int getChar() override { return (next_ >= end_ && !fill()) ? EOF : (*next_++ & 0xff); }
    int lookChar() override { return (next_ >= end_ && !fill()) ? EOF : (*next_ & 0xff); }
    Goffset getPos() override { return bufferPos_ + (next_ - buffer_.get()); }
    void setPos(Goffset pos, int dir = 0) override;
    Goffset getStart() override { return start_; }
    void moveStart(Goffset delta) override;
    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }

private:
    static constexpr int kFirstRead = 1024;
    static constexpr int kLongestRead = 64 * 1024;

    bool fill();
    // Empties the buffer at `pos`; the next read there is a first one.
    void restartAt(Goffset pos);
    bool hasGetChars() override { return true; }
    int getChars(int count, unsigned char *out) override;

    std::shared_ptr<Blocks> file_;
    Goffset offset_;  // where the next read starts
    Goffset start_;
    bool limited_;
    std::unique_ptr<char[]> buffer_;
    int capacity_ = 0;
    int nextRead_ = kFirstRead;
    char *next_ = nullptr;
    char *end_ = nullptr;
    Goffset bufferPos_;  // the position of the buffer's first byte
    Goffset savedOffset_ = 0;
    bool saved_ = false;
};

}  // namespace docmint
