#include "writer/zip_package.h"

#include "model/whole_io.h"

#include <limits>

namespace docmint {

namespace {

// The time stamp of every entry: 1 January 1980, 00:00, the first the format can say.
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
// Version 2.0 of the format: what deflate needs.
constexpr uint16_t kVersionNeeded = 20;
// Bit 11 of the flags: names are UTF-8.
constexpr uint16_t kUtf8Names = 1 << 11;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint64_t kMaxSize = std::numeric_limits<uint32_t>::max();
// How hard the pieces are deflated: the text of a document repeats itself so much that the
// fastest level already takes it to a seventh.
constexpr int kDeflateLevel = 1;

void put16(std::string &out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string &out, uint64_t v) {
    put16(out, static_cast<uint32_t>(v & 0xFFFF));
    put16(out, static_cast<uint32_t>((v >> 16) & 0xFFFF));
}

}  // namespace

DeflatePieces::DeflatePieces() {
    ready_ = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) ==
             Z_OK;
}

DeflatePieces::~DeflatePieces() {
    if (ready_) deflateEnd(&stream_);
}

bool DeflatePieces::piece(std::string_view text, std::string &out, bool last) {
    if (!ok()) return false;
    // Nothing of the pieces before: each one stands alone.
    if (deflateReset(&stream_) != Z_OK) {
        failed_ = true;
        return false;
    }
    stream_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    stream_.avail_in = static_cast<uInt>(text.size());
    unsigned char buffer[16384];
    int status;
    do {
        stream_.next_out = buffer;
        stream_.avail_out = sizeof buffer;
        status = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        out.append(reinterpret_cast<const char *>(buffer), sizeof buffer - stream_.avail_out);
    } while (status == Z_OK && (stream_.avail_out == 0 || last));
    // A flush ends with Z_OK, or Z_BUF_ERROR once there is nothing left to do; the last piece
    // with the stream's end.
    const bool done = last ? status == Z_STREAM_END : (status == Z_OK || status == Z_BUF_ERROR);
    if (!done || stream_.avail_in != 0) failed_ = true;
    return !failed_;
}

std::string ZipPackage::localHeader(const Entry &e) const {
    std::string h;
    put32(h, kLocalSignature);
    put16(h, kVersionNeeded);
    put16(h, kUtf8Names);
    put16(h, e.method);
    put16(h, kDosTime);
    put16(h, kDosDate);
    put32(h, e.crc);
    put32(h, e.compressed);
    put32(h, e.size);
    put16(h, static_cast<uint32_t>(e.name.size()));
    put16(h, 0);
    h += e.name;
    return h;
}

void ZipPackage::begin(std::string_view name, Method method) {
    Entry e;
    e.name = name;
    e.method = method;
    const off_t at = ftello(out_);
    if (at < 0) ok_ = false;
    e.offset = static_cast<uint64_t>(at < 0 ? 0 : at);
    const std::string header = localHeader(e);
    std::fwrite(header.data(), 1, header.size(), out_);
    dataStart_ = e.offset + header.size();
    entries_.push_back(std::move(e));
}

bool ZipPackage::end(uint32_t crc, uint64_t size) {
    Entry &e = entries_.back();
    const off_t at = ftello(out_);
    if (at < 0 || static_cast<uint64_t>(at) < dataStart_) return ok_ = false;
    e.crc = crc;
    e.size = size;
    e.compressed = static_cast<uint64_t>(at) - dataStart_;
    if (e.size > kMaxSize || e.compressed > kMaxSize || e.offset > kMaxSize) return ok_ = false;
    // The header is written again in place, now with the sizes; the stream goes on at its end.
    if (std::fflush(out_) != 0) return ok_ = false;
    const std::string header = localHeader(e);
    if (!writeWholeAt(fileno(out_), e.offset, header.data(), header.size())) return ok_ = false;
    return ok_;
}

bool ZipPackage::add(std::string_view name, std::string_view data) {
    DeflatePieces deflater;
    std::string packed;
    if (!deflater.piece(data, packed, true)) return ok_ = false;
    begin(name, kDeflated);
    std::fwrite(packed.data(), 1, packed.size(), out_);
    const uint32_t crc = static_cast<uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.data()), data.size()));
    return end(crc, data.size());
}

bool ZipPackage::finish() {
    const off_t start = ftello(out_);
    if (start < 0 || entries_.size() > 0xFFFF) return false;
    std::string central;
    for (const Entry &e : entries_) {
        put32(central, kCentralSignature);
        put16(central, kVersionNeeded);  // made by: the same version, no particular system
        put16(central, kVersionNeeded);
        put16(central, kUtf8Names);
        put16(central, e.method);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, e.crc);
        put32(central, e.compressed);
        put32(central, e.size);
        put16(central, static_cast<uint32_t>(e.name.size()));
        put16(central, 0);  // extra field
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, e.offset);
        central += e.name;
    }
    const auto startAt = static_cast<uint64_t>(start);
    const uint64_t directory = central.size();
    if (startAt > kMaxSize || directory > kMaxSize) return false;
    put32(central, kEndSignature);
    put16(central, 0);  // this disk
    put16(central, 0);  // the directory's disk
    put16(central, static_cast<uint32_t>(entries_.size()));
    put16(central, static_cast<uint32_t>(entries_.size()));
    put32(central, directory);
    put32(central, startAt);
    put16(central, 0);  // comment
    std::fwrite(central.data(), 1, central.size(), out_);
    return ok_ && !std::ferror(out_);
}

}  // namespace docmint
