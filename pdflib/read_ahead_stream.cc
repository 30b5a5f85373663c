#include "pdflib/read_ahead_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace docmint {

std::unique_ptr<ReadAheadStream> ReadAheadStream::open(const std::string &fileName) {
    std::unique_ptr<GooFile> file = GooFile::open(fileName);
    if (!file) return nullptr;
    const Goffset size = file->size();
    return std::make_unique<ReadAheadStream>(std::shared_ptr<const GooFile>(std::move(file)), 0,
                                             false, size, Object(objNull));
}

ReadAheadStream::ReadAheadStream(std::shared_ptr<const GooFile> file, Goffset start, bool limited,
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
