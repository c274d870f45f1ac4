#pragma once

#include "app/hardware/ProcessIdentity.h"
#include "app/hardware/ProcessSample.h"

#include <QIcon>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>

namespace tavelin {

// What the desktop knows of a process's application icon. Live: LinuxProcessIconSource (/proc and
// the running application's desktop entry); tests: a fake. Main thread only.
class ProcessIconSource
{
public:
    struct StartTime
    {
        std::uint64_t sec = 0;
        std::uint64_t usec = 0;
        bool operator==(const StartTime&) const = default;
    };

    virtual ~ProcessIconSource() = default;

    virtual std::int32_t ownPid() const = 0;
    // This application's own icon; null when it has none.
    virtual QIcon ownIcon() = 0;
    // When the process holding `pid` now started, in the form process samples carry; absent when
    // no such process can be read.
    virtual std::optional<StartTime> startTime(std::int32_t pid) = 0;
    // The icon of the running application with this pid; null when there is none or it has none.
    virtual QIcon applicationIcon(std::int32_t pid) = 0;
};

// Application icons of sampled processes, kept per process instance (id and start time) so that a
// reused id never shows another program's icon: a process is looked up only while it still has
// the sample's start time, checked before and after the lookup. A process without an icon is
// remembered as such. At most `capacity` instances, the oldest forgotten first. Main thread only.
class ProcessIconCache
{
public:
    static constexpr std::size_t capacity = 32;

    // `source` outlives the cache.
    explicit ProcessIconCache(ProcessIconSource& source);

    // Null when the process has no application icon (the views draw "terminal" instead). An id
    // below 1 is never looked up nor remembered.
    QIcon icon(const ProcessSample& process);
    QIcon icon(const ProcessIdentity& process);

    std::size_t size() const { return m_order.size(); }
    bool contains(const ProcessIdentity& process) const { return m_cache.count(process) > 0; }

private:
    QIcon lookUp(const ProcessIdentity& key);

    ProcessIconSource& m_source;
    std::unordered_map<ProcessIdentity, QIcon> m_cache;
    std::deque<ProcessIdentity> m_order; // insertion order
};

} // namespace tavelin
