#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavelin {

// A counter of outstanding work that a caller can wait on with a time limit, as the quit and
// sleep sequences do for the stores' flushes. enter() before handing work to a queue, leave()
// once the work is done (on any thread). Share it through a shared_ptr: a waiter that gives up
// may release its reference while a queue still holds the group.
class DispatchGroup
{
public:
    DispatchGroup() = default;
    DispatchGroup(const DispatchGroup&) = delete;
    DispatchGroup& operator=(const DispatchGroup&) = delete;

    void enter();
    // A leave() without a matching enter() is ignored.
    void leave();
    // True when every entered piece of work has left, at once or within `timeout`.
    bool wait(std::chrono::nanoseconds timeout);

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    long m_count = 0;
};

} // namespace tavelin
