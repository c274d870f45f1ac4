/*
 * Runs the fetcher on a private queue, turns its outcome into a state and posts that to the main
 * queue for the completion. A missing fetcher and a thrown exception become the same error value
 * as a reported failure, so stateFrom alone chooses between Loaded and Unavailable.
 */
#include "app/hardware/ShutdownCauseLoader.h"

#include <exception>

namespace tavelin {

ShutdownCauseLoader::ShutdownCauseLoader(MainQueue& mainQueue, Fetcher fetcher)
    : m_mainQueue(mainQueue)
    , m_fetcher(std::move(fetcher))
{
}

ShutdownCauseLoader::~ShutdownCauseLoader()
{
    // Results still on their way find the flag down and stay silent; the queue's own destructor
    // then waits for a fetch in flight, bounded by the fetcher's time limit.
    *m_alive = false;
}

int ShutdownCauseLoader::invocationCount() const
{
    std::lock_guard lock(m_lock);
    return m_invocationCount;
}

ShutdownCauseLoader::LoadState
ShutdownCauseLoader::stateFrom(const Expected<std::vector<ShutdownCauseClassifier::LogEntry>, std::string>& fetched)
{
    if (!fetched) {
        return Unavailable{"System shutdown logs are unavailable in this session (" + fetched.error() + ")."};
    }
    // The limit of 5 counts distinct events, not log lines, because parse applies it after
    // skipping repeats.
    return Loaded{ShutdownCauseClassifier::parse(*fetched, 5)};
}

void ShutdownCauseLoader::loadRecentCauses(std::function<void(LoadState)> completion)
{
    {
        // Counted on request, before the fetch runs, so pending and failing loads are included.
        std::lock_guard lock(m_lock);
        ++m_invocationCount;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_queue.async([this, alive, completion = std::move(completion)] {
        Expected<std::vector<ShutdownCauseClassifier::LogEntry>, std::string> fetched =
            makeUnexpected(std::string("no log reader"));
        if (m_fetcher) {
            try {
                fetched = m_fetcher();
            } catch (const std::exception& error) {
                fetched = makeUnexpected(std::string(error.what()));
            } catch (...) {
                fetched = makeUnexpected(std::string("unknown error"));
            }
        }
        auto state = stateFrom(fetched);
        // This closure may outlive the loader, so it captures the weak flag and never this.
        m_mainQueue.post([alive, completion, state = std::move(state)] {
            const auto owner = alive.lock();
            if (owner && *owner && completion) {
                completion(state);
            }
        });
    });
}

} // namespace tavelin
