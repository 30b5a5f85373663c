// The fits of the text records in the order the survey measured them, kept in a file without a
// name, so that the writing of the document takes them instead of measuring every record again
// while memory stays the same whatever the page count. Each entry carries what tells its record
// apart (place, size, flags, and the length and a hash of its text): an entry that is not the
// record asked for is not used, and neither is any after it, and a log that cannot keep its
// entries keeps none. Appends come first, then reads from the start, each on one thread at a time.
#pragma once

#include "writer/record_measure.h"

#include "interchange/page_layout.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace docmint {

class MeasureLog {
public:
    MeasureLog();
    ~MeasureLog();
    MeasureLog(const MeasureLog &) = delete;
    MeasureLog &operator=(const MeasureLog &) = delete;

    void append(const TextRecord &record, std::u16string_view text, const RecordFits &fits);
    // The fits kept for the record asked for next, records asked for in the order they were
    // appended; nothing once they run out or one differs.
    std::optional<RecordFits> next(const TextRecord &record, std::u16string_view text);

private:
    struct Entry {
        int32_t x, y, width, height;
        uint32_t flags, length;
        uint64_t hash;
        RecordFits fits;
    };
    static Entry entryFor(const TextRecord &record, std::u16string_view text);
    bool flush();
    void close();

    int fd_ = -1;
    bool reading_ = false;
    std::vector<Entry> buffer_;  // appended and not yet written, or read and not yet taken
    size_t taken_ = 0;           // entries of the buffer taken
    uint64_t size_ = 0;          // bytes in the file
    uint64_t readAt_ = 0;        // bytes read back
};

}  // namespace docmint
