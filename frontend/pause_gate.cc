/*
 * One mutex guards the gate's state, and one condition variable wakes both the held worker and a
 * thread waiting for it to hold.
 */
#include "frontend/pause_gate.h"

namespace docmint {

void PauseGate::pause() {
    std::lock_guard lock(mutex);
    closed = true;
}

void PauseGate::resume() {
    {
        std::lock_guard lock(mutex);
        closed = false;
    }
    changed.notify_all();
}

bool PauseGate::paused() const {
    std::lock_guard lock(mutex);
    return closed && !released;
}

void PauseGate::release() {
    {
        std::lock_guard lock(mutex);
        // Never cleared, so a later pause() holds nobody.
        released = true;
    }
    changed.notify_all();
}

void PauseGate::pass() {
    std::unique_lock lock(mutex);
    if (!closed || released) return;
    ++holding;
    // Wakes waitUntilHolding, which can see the new count once the wait below gives up the mutex.
    changed.notify_all();
    changed.wait(lock, [&] { return !closed || released; });
    --holding;
}

bool PauseGate::waitUntilHolding(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return holding > 0; });
}

}  // namespace docmint
