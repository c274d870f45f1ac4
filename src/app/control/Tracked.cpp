/*
 * Implements change notification for tracked values. A read registers with the innermost scope of
 * its thread through a thread-local pointer, and observeChanges turns the reads collected there
 * into subscriptions. Each value owns its observer list, while tokens refer to that list only
 * weakly, so either side may be destroyed first. Scopes restore the pointer they replaced, so they
 * must end in reverse order of their creation.
 */
#include "app/control/Tracked.h"

#include <algorithm>

namespace tavelin {

namespace {
thread_local ObservationScope* currentScope = nullptr;
}

struct TrackedBase::Observers
{
    std::uint64_t nextID = 1;
    // The callables are held by shared pointer so that copying the list in notify is cheap and a
    // callable stays alive while it runs, even if it unsubscribes itself.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> list;
};

struct ObservationToken::Entry
{
    std::weak_ptr<TrackedBase::Observers> observers;
    std::uint64_t id = 0;
};

ObservationScope::ObservationScope()
    : m_outer(currentScope)
{
    currentScope = this;
}

ObservationScope::~ObservationScope()
{
    currentScope = m_outer;
}

ObservationScope* ObservationScope::current()
{
    return currentScope;
}

UntrackedScope::UntrackedScope()
    : m_suspended(currentScope)
{
    // With no current scope, registerRead does nothing until the destructor puts the suspended
    // scope back.
    currentScope = nullptr;
}

UntrackedScope::~UntrackedScope()
{
    currentScope = m_suspended;
}

void ObservationScope::record(const TrackedBase* tracked)
{
    // A value read several times is recorded once, so observeChanges subscribes to it once.
    if (std::find(m_reads.begin(), m_reads.end(), tracked) == m_reads.end())
        m_reads.push_back(tracked);
}

ObservationToken& ObservationToken::operator=(ObservationToken&& other) noexcept
{
    if (this != &other) {
        // The subscriptions held so far must end before their entries are overwritten; otherwise
        // their observers would stay listed with nothing left to remove them.
        reset();
        m_entries = std::move(other.m_entries);
    }
    return *this;
}

ObservationToken::~ObservationToken()
{
    reset();
}

void ObservationToken::reset()
{
    for (const auto& entry : m_entries) {
        // The lock fails once the tracked value is gone, and its list went with it, so there is
        // nothing to remove.
        if (auto observers = entry->observers.lock()) {
            auto& list = observers->list;
            std::erase_if(list, [&](const auto& item) { return item.first == entry->id; });
        }
    }
    m_entries.clear();
}

TrackedBase::TrackedBase()
    : m_observers(std::make_shared<Observers>())
{
}

ObservationToken TrackedBase::subscribe(std::function<void()> observer) const
{
    // Ids only grow and are not reused within a list, so an old token cannot remove a later
    // observer.
    const auto id = m_observers->nextID++;
    m_observers->list.emplace_back(id, std::make_shared<std::function<void()>>(std::move(observer)));
    ObservationToken token;
    token.m_entries.push_back(std::make_shared<ObservationToken::Entry>(ObservationToken::Entry{m_observers, id}));
    return token;
}

void TrackedBase::registerRead() const
{
    if (currentScope)
        currentScope->record(this);
}

void TrackedBase::notify() const
{
    // A copy: an observer may subscribe or unsubscribe while being told.
    const auto list = m_observers->list;
    for (const auto& [id, observer] : list) {
        const auto& current = m_observers->list;
        const bool stillSubscribed =
            std::any_of(current.begin(), current.end(), [&](const auto& item) { return item.first == id; });
        // The live list is asked again before each call: an observer removed earlier in this round
        // is skipped, and one added during it waits for the next change.
        if (stillSubscribed)
            (*observer)();
    }
}

ObservationToken observeChanges(const std::function<void()>& read, std::function<void()> onChange)
{
    std::vector<const TrackedBase*> reads;
    {
        ObservationScope scope;
        read();
        reads = scope.reads();
    }
    // One shared state so that the first change ends every subscription and fires once.
    struct Once
    {
        std::function<void()> onChange;
        ObservationToken token;
        bool fired = false;
    };
    auto once = std::make_shared<Once>();
    once->onChange = std::move(onChange);
    // The observers hold the state weakly, so ending the token also releases the callback.
    std::weak_ptr<Once> weakOnce = once;
    ObservationToken token;
    for (const auto* tracked : reads) {
        auto sub = tracked->subscribe([weakOnce] {
            auto state = weakOnce.lock();
            if (!state || state->fired)
                return;
            // Set before the callback runs, so a change made inside the callback, or in another
            // value that was read, does not fire it again.
            state->fired = true;
            auto callback = std::move(state->onChange);
            if (callback)
                callback();
        });
        token.m_entries.insert(token.m_entries.end(), sub.m_entries.begin(), sub.m_entries.end());
        // The entries now belong to the combined token. Left in place, they would be unsubscribed
        // when `sub` is destroyed at the end of this pass.
        sub.m_entries.clear();
    }
    // The callback state lives as long as the token's subscriptions: kept by a final entry.
    struct Keeper : ObservationToken::Entry
    {
        std::shared_ptr<Once> once;
    };
    // This entry has no observer list, so reset passes over it; it only ties the life of the
    // shared state to the token.
    auto keeper = std::make_shared<Keeper>();
    keeper->once = once;
    token.m_entries.push_back(keeper);
    return token;
}

} // namespace tavelin
