/*
 * Runs tasks one at a time on an owned thread, in the order async queued them. sync is built on
 * async and blocks on a future. The destructor sets m_stopping, which loop obeys only once the
 * queue is empty.
 */
#include "platform/runtime/SerialQueue.h"

#include "platform/Log.h"

#include <exception>
#include <future>
#include <pthread.h>

namespace tavelin {

SerialQueue::SerialQueue(std::string label)
    : m_label(std::move(label))
{
    // Started in the body, when every member that loop uses has been constructed.
    m_thread = std::thread([this] { loop(); });
    // Thread names are capped at 15 bytes; keep the distinctive tail of the label.
    std::string shortName = m_label.size() > 15 ? m_label.substr(m_label.size() - 15) : m_label;
    pthread_setname_np(m_thread.native_handle(), shortName.c_str());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialQueue::async(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const Task& task)
{
    // Queuing here would deadlock: this thread would wait for a task that only it can run.
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        try {
            task();
        } catch (...) {
            // Handed to the waiting caller, where get() rethrows it, so loop never sees or logs
            // it.
            done.set_exception(std::current_exception());
            return;
        }
        done.set_value();
    });
    finished.get();
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialQueue::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        // Waking with nothing queued means m_stopping is set; tasks still queued at that point run
        // first.
        if (m_tasks.empty())
            return;
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        try {
            task();
        } catch (const std::exception& error) {
            Log::error(LogCategory::lifecycle, m_label + ": task failed: " + error.what());
        } catch (...) {
            Log::error(LogCategory::lifecycle, m_label + ": task failed");
        }
        lock.lock();
    }
}

} // namespace tavelin
