#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tavelin {

class TrackedBase;

// Records which tracked values were read while it is the innermost scope on this thread, so a view
// re-renders only when something it read changed. Scopes nest; main thread only in practice.
class ObservationScope
{
public:
    ObservationScope();
    ~ObservationScope();
    ObservationScope(const ObservationScope&) = delete;
    ObservationScope& operator=(const ObservationScope&) = delete;

    const std::vector<const TrackedBase*>& reads() const { return m_reads; }
    // The scope reads are recorded into now, or null.
    static ObservationScope* current();

private:
    friend class TrackedBase;
    void record(const TrackedBase* tracked);

    std::vector<const TrackedBase*> m_reads;
    ObservationScope* m_outer;
};

// Reads inside it record nothing, whatever scope encloses it: a render that refreshes on its own
// beat (a chart, a sparkline) reads the controller without re-rendering on every change it reads.
class UntrackedScope
{
public:
    UntrackedScope();
    ~UntrackedScope();
    UntrackedScope(const UntrackedScope&) = delete;
    UntrackedScope& operator=(const UntrackedScope&) = delete;

private:
    ObservationScope* m_suspended;
};

// Runs `read` without recording what it reads, and returns its result.
template <class Read>
auto untracked(Read&& read)
{
    UntrackedScope scope;
    return std::forward<Read>(read)();
}

// Ends a subscription when destroyed or reset; harmless after the tracked values are gone.
class ObservationToken
{
public:
    ObservationToken() = default;
    ObservationToken(ObservationToken&&) noexcept = default;
    ObservationToken& operator=(ObservationToken&& other) noexcept;
    ObservationToken(const ObservationToken&) = delete;
    ObservationToken& operator=(const ObservationToken&) = delete;
    ~ObservationToken();
    void reset();

private:
    friend class TrackedBase;
    friend ObservationToken observeChanges(const std::function<void()>&, std::function<void()>);
    struct Entry;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

// The untyped half of Tracked<T>: its observer list and read registration.
class TrackedBase
{
public:
    TrackedBase();
    TrackedBase(const TrackedBase&) = delete;
    TrackedBase& operator=(const TrackedBase&) = delete;

    // Calls `observer` after every change until the token ends.
    [[nodiscard]] ObservationToken subscribe(std::function<void()> observer) const;

    struct Observers;

protected:
    void registerRead() const;
    void notify() const;

private:
    std::shared_ptr<Observers> m_observers;
};

// A value that tells its observers when it changes by its type's own equality (so a NaN never
// equals anything and always counts as a change). The store, then the side effect, then the
// observers: an observer finds the new value and everything that follows from it in place.
template <class T>
class Tracked : public TrackedBase
{
public:
    Tracked() = default;
    explicit Tracked(T initial)
        : m_value(std::move(initial))
    {
    }

    const T& get() const
    {
        registerRead();
        return m_value;
    }
    // Reads without registering a dependency (the controller's own bookkeeping).
    const T& peek() const { return m_value; }

    // Returns whether the value changed (and observers were told).
    bool set(T value, const std::function<void()>& sideEffect = {})
    {
        const bool changed = !(m_value == value);
        m_value = std::move(value);
        if (sideEffect)
            sideEffect();
        if (changed)
            notify();
        return changed;
    }
    // In-place edit of a container; observers hear of it only when the result differs.
    template <class Edit>
    bool modify(Edit&& edit)
    {
        T copy = m_value;
        std::forward<Edit>(edit)(copy);
        return set(std::move(copy));
    }

private:
    T m_value{};
};

// Runs `read` inside a scope, then calls `onChange` once, on the first change of anything it read
// (every subscription ends then). Keep the token to keep listening; views re-arm after rendering.
[[nodiscard]] ObservationToken observeChanges(const std::function<void()>& read, std::function<void()> onChange);

} // namespace tavelin
