// Pause as a gate: the worker passes it between steps (before taking a job, before each page,
// before the hand-over to the writer) and waits there while the gate is closed. It never waits
// while it holds queueLock, so the window thread can append, stop and resume meanwhile.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace docmint {

class PauseGate {
public:
    void pause();
    void resume();
    bool paused() const;

    // Opens the gate for good: the worker is ending and must not wait any more.
    void release();

    // Called by the worker between steps: returns when the gate is open.
    void pass();

    // True once a worker is waiting at the closed gate, within `timeout`. For the window, which
    // may want to know that the worker has come to rest, and for tests.
    bool waitUntilHolding(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool closed = false;
    bool released = false;
    int holding = 0;
};

}  // namespace docmint
