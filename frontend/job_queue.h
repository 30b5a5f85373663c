// The queue of conversion jobs: the window thread appends, the worker takes them in order.
// Every access holds queueLock; the worker keeps no reference into the queue, only copies.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frontend/document_type.h"

namespace docmint {

// Settings a job converts with in place of the stored ones: those of the command line that queued
// it, and the document type its output was named for (the command line and the window both name
// it). A run started at the same time, or a store that could not be written, then changes nothing
// of what this job converts. What a job does not bring is read from the settings store.
struct JobSettings {
    std::optional<int> zoomRatio{};
    // The page range: from..to when `selectedPages`, else all pages.
    struct PageRange {
        bool selectedPages = false;
        int from = 1;
        int to = 100000;
    };
    std::optional<PageRange> pageRange{};
    std::optional<int> charSpaces{};
    std::optional<DocumentType> documentType{};
};

struct ConversionJob {
    std::string pdfPath;
    std::string docPath;
    JobSettings settings{};
};

class JobQueue {
public:
    // A copy of the first job and the ticket that names it in the queue.
    struct Taken {
        ConversionJob job;
        uint64_t ticket = 0;
    };

    // Appends at the end and wakes a worker waiting for work.
    void append(ConversionJob job);
    void appendAll(const std::vector<ConversionJob> &jobs);

    // A copy of the first job, or nothing when the queue is empty.
    std::optional<Taken> front() const;
    // Removes the first job when it is still the one taken. After a Stop has emptied the queue and
    // new jobs have been appended, the first job is a new one and stays.
    void removeFront(uint64_t ticket);
    // Empties the queue (Stop).
    void clear();

    size_t size() const;
    bool empty() const { return size() == 0; }

    // Waits up to `timeout` for a job to be queued or for wake(); true when the queue holds a job.
    bool waitForJob(std::chrono::milliseconds timeout);
    // Ends every waitForJob under way (the worker is asked to end).
    void wake();

private:
    mutable std::mutex queueLock;
    std::condition_variable changed;
    std::deque<Taken> jobQueue;
    uint64_t nextTicket = 1;
    uint64_t wakeCount = 0;
};

}  // namespace docmint
