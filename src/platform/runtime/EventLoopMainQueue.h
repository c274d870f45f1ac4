#pragma once

#include "platform/runtime/LiveMainQueue.h"

#include <condition_variable>

namespace tavelin {

// The live main queue of the Qt-free programs: run() serves tasks and timers on the calling thread
// until quit() (callable from any thread, also from a signal-watching thread).
class EventLoopMainQueue final : public LiveMainQueue
{
public:
    void run();
    void quit();

private:
    void wake() override;

    std::condition_variable m_wake;
    bool m_quit = false;
};

} // namespace tavelin
