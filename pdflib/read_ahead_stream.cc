#include "pdflib/read_ahead_stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace docmint {

// The file read in aligned blocks, the last kKept of them kept. The engine may read one file
// through several streams, not always on one thread, so the blocks are looked at under a lock.
class ReadAheadStream::Blocks {
public:
    explicit Blocks(std::unique_ptr<GooFile> file) : file_(std::move(file)) {}

    Goffset size() const { return file_->size(); }

    // Up to `size` bytes at `offset` into `out`; the bytes copied, 0 at the end of the file, -1
    // when the file cannot be read there.
    int read(char *out, int size, Goffset offset) {
        if (offset < 0) return -1;
        std::lock_guard<std::mutex> hold(lock_);
        int done = 0;
        while (done < size) {
            const Goffset first = offset + done;
            const Block *block = blockAt(first / kBlockBytes);
            if (block == nullptr) return done > 0 ? done : -1;
            const auto at = static_cast<int>(first - block->index * kBlockBytes);
            if (at >= block->length) break;  // the end of the file
            const int part = std::min(size - done, block->length - at);
            std::memcpy(out + done, block->bytes.data() + at, static_cast<size_t>(part));
            done += part;
            if (block->length < kBlockBytes) break;  // the file's last block
        }
        return done;
    }

private:
    static constexpr int kBlockBytes = 64 * 1024;
    static constexpr size_t kKept = 8;

    struct Block {
        Goffset index = -1;
        int length = 0;
        uint64_t used = 0;  // when it was last asked for
        std::vector<char> bytes;
    };

    // Block `index` kept or read now in place of the one unused longest; null when it cannot be
    // read.
    const Block *blockAt(Goffset index) {
        Block *oldest = &kept_[0];
        for (Block &block : kept_) {
            if (block.index == index) {
                block.used = ++clock_;
                return &block;
            }
            if (block.used < oldest->used) oldest = &block;
        }
        oldest->bytes.resize(kBlockBytes);
        const int got = file_->read(oldest->bytes.data(), kBlockBytes, index * kBlockBytes);
        if (got < 0) {
            oldest->index = -1;
            oldest->used = 0;
            return nullptr;
        }
        oldest->index = index;
        oldest->length = got;
        oldest->used = ++clock_;
        return oldest;
    }

    std::unique_ptr<GooFile> file_;
    std::mutex lock_;
    std::array<Block, kKept> kept_;
    uint64_t clock_ = 0;
};

std::unique_ptr<ReadAheadStream> ReadAheadStream::open(const std::string &fileName) {
    std::unique_ptr<GooFile> file = GooFile::open(fileName);
    if (!file) return nullptr;
    const Goffset size = file->size();
    return std::make_unique<ReadAheadStream>(std::make_shared<Blocks>(std::move(file)), 0, false,
                                             size, Object(objNull));
}

ReadAheadStream::ReadAheadStream(std::shared_ptr<Blocks> file, Goffset start, bool limited,
                                 Goffset length, Object &&dict)
    : BaseStream(std::move(dict), length),
      file_(std::move(file)),
      offset_(start),
      start_(start),
      limited_(limited),
      bufferPos_(start) {}

ReadAheadStream::~ReadAheadStream() { close(); }

BaseStream *ReadAheadStream::copy() {
    return new ReadAheadStream(file_, start_, limited_, length, dict.copy());
}

Stream *ReadAheadStream::makeSubStream(Goffset start, bool limited, Goffset length, Object &&dict) {
    return new ReadAheadStream(file_, start, limited, length, std::move(dict));
}

void ReadAheadStream::restartAt(Goffset pos) {
    bufferPos_ = pos;
    next_ = end_ = buffer_.get();
    nextRead_ = kFirstRead;
}

void ReadAheadStream::reset() {
    savedOffset_ = offset_;
    offset_ = start_;
    saved_ = true;
    restartAt(start_);
}

void ReadAheadStream::close() {
    if (saved_) {
        offset_ = savedOffset_;
        saved_ = false;
    }
}

bool ReadAheadStream::fill() {
    bufferPos_ += end_ - buffer_.get();
    next_ = end_ = buffer_.get();
    if (limited_ && bufferPos_ >= start_ + length) return false;
    int size = nextRead_;
    if (limited_ && bufferPos_ + size > start_ + length)
        size = static_cast<int>(start_ + length - bufferPos_);
    if (size > capacity_) {
        buffer_ = std::make_unique<char[]>(static_cast<size_t>(size));
        capacity_ = size;
        next_ = end_ = buffer_.get();
    }
    const int got = file_->read(buffer_.get(), size, offset_);
    if (got <= 0) return false;
    offset_ += got;
    end_ = buffer_.get() + got;
    nextRead_ = std::min(nextRead_ * 2, kLongestRead);
    return true;
}

void ReadAheadStream::setPos(Goffset pos, int dir) {
    if (dir < 0) {
        // `pos` bytes before the end of the file, at most the whole file.
        const Goffset size = file_->size();
        offset_ = size - std::min(pos, size);
    } else {
        offset_ = pos;
    }
    restartAt(offset_);
}

void ReadAheadStream::moveStart(Goffset delta) {
    start_ += delta;
    restartAt(start_);
}

int ReadAheadStream::getChars(int count, unsigned char *out) {
    int done = 0;
    while (done < count) {
        if (next_ >= end_ && !fill()) break;
        const int part = static_cast<int>(std::min<std::ptrdiff_t>(end_ - next_, count - done));
        std::memcpy(out + done, next_, static_cast<size_t>(part));
        next_ += part;
        done += part;
    }
    return done;
}

}  // namespace docmint
