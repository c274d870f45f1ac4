#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "app/hardware/ShutdownCauseClassifier.h"
#include "app/hardware/ShutdownEvent.h"
#include "core/Expected.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/SerialQueue.h"

namespace tavelin {

// Reads recent shutdown causes in the background and hands the result back on the main queue.
// The fetcher returns the log lines carrying "Previous shutdown cause:" from the last seven days,
// or the reason the log cannot be read; live it is JournalShutdownFetcher. Nothing is cached: each
// load asks again. Completions are dropped once the loader is gone.
class ShutdownCauseLoader
{
public:
    struct Idle
    {
        bool operator==(const Idle&) const = default;
    };
    struct Loading
    {
        bool operator==(const Loading&) const = default;
    };
    struct Loaded
    {
        std::vector<ShutdownEvent> events;
        bool operator==(const Loaded&) const = default;
    };
    struct Unavailable
    {
        std::string message;
        bool operator==(const Unavailable&) const = default;
    };
    using LoadState = std::variant<Idle, Loading, Loaded, Unavailable>;

    // The error text is the reason, shown inside the unavailable message's parentheses.
    using Fetcher = std::function<Expected<std::vector<ShutdownCauseClassifier::LogEntry>, std::string>()>;

    static constexpr int maxEntriesToScan = 25000;
    static constexpr double lookbackSeconds = 604800;

    ShutdownCauseLoader(MainQueue& mainQueue, Fetcher fetcher);
    ~ShutdownCauseLoader();

    // Runs the fetcher off the main queue; the completion gets Loaded or Unavailable on the main
    // queue.
    void loadRecentCauses(std::function<void(LoadState)> completion);
    int invocationCount() const;

    // What a finished fetch becomes; the loader's whole decision, apart from the threading.
    static LoadState stateFrom(const Expected<std::vector<ShutdownCauseClassifier::LogEntry>, std::string>& fetched);

private:
    MainQueue& m_mainQueue;
    Fetcher m_fetcher;
    mutable std::mutex m_lock;
    int m_invocationCount = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SerialQueue m_queue{"com.pellam.corvane.shutdown-causes"};
};

} // namespace tavelin
