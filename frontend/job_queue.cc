/*
 * Keeps conversion jobs in arrival order behind one lock, each with its own rising ticket. front()
 * hands out a copy and leaves the entry queued; removeFront() later takes it off by ticket.
 */
#include "frontend/job_queue.h"

namespace docmint {

void JobQueue::append(ConversionJob job) {
    {
        std::lock_guard lock(queueLock);
        jobQueue.push_back({std::move(job), nextTicket++});
    }
    changed.notify_all();
}

void JobQueue::appendAll(const std::vector<ConversionJob> &jobs) {
    {
        std::lock_guard lock(queueLock);
        for (const ConversionJob &job : jobs) jobQueue.push_back({job, nextTicket++});
    }
    changed.notify_all();
}

std::optional<JobQueue::Taken> JobQueue::front() const {
    std::lock_guard lock(queueLock);
    if (jobQueue.empty()) return std::nullopt;
    return jobQueue.front();
}

void JobQueue::removeFront(uint64_t ticket) {
    std::lock_guard lock(queueLock);
    // The queue may have changed since front(): if ticket 4 was taken, then clear() ran and a new
    // job got 5, removing 4 leaves the new job alone.
    if (!jobQueue.empty() && jobQueue.front().ticket == ticket) jobQueue.pop_front();
}

void JobQueue::clear() {
    std::lock_guard lock(queueLock);
    jobQueue.clear();
}

size_t JobQueue::size() const {
    std::lock_guard lock(queueLock);
    return jobQueue.size();
}

bool JobQueue::waitForJob(std::chrono::milliseconds timeout) {
    std::unique_lock lock(queueLock);
    // Only a wake() during this wait ends it early; the result is then still false if the queue is
    // empty.
    const uint64_t wakes = wakeCount;
    changed.wait_for(lock, timeout, [&] { return !jobQueue.empty() || wakeCount != wakes; });
    return !jobQueue.empty();
}

void JobQueue::wake() {
    {
        std::lock_guard lock(queueLock);
        ++wakeCount;
    }
    changed.notify_all();
}

}  // namespace docmint
