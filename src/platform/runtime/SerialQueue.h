#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tavelin {

// A private serial dispatch queue: one thread, tasks in FIFO order, named by its label
// ("com.pellam.corvane.poll"). Results are handed back to the main queue by the task itself, never
// run inline in the caller. A task that throws is caught and logged; the queue goes on. The
// destructor runs what is queued, then joins.
class SerialQueue
{
public:
    using Task = std::function<void()>;

    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task task);
    // Runs the task on the queue and waits for it. Called from the queue itself, it runs inline.
    void sync(const Task& task);
    bool isCurrent() const;
    const std::string& label() const { return m_label; }

private:
    void loop();

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tavelin
