/*
 * Serves process icons from a map keyed by process instance and asks the source only on a miss.
 * Both icon() overloads share one path, and whatever lookUp() returns is stored, null icons
 * included. The map and the insertion-order deque change together, so they hold the same keys.
 */
#include "desktop/ProcessIconCache.h"

namespace tavelin {

ProcessIconCache::ProcessIconCache(ProcessIconSource& source)
    : m_source(source)
{
}

QIcon ProcessIconCache::icon(const ProcessSample& process)
{
    return icon(ProcessIdentity {process.id, process.startSec, process.startUsec});
}

QIcon ProcessIconCache::icon(const ProcessIdentity& key)
{
    if (key.pid < 1)
        return {};
    if (const auto found = m_cache.find(key); found != m_cache.end())
        return found->second;
    QIcon icon = lookUp(key);
    // Room is made before inserting: with 32 entries held, the 33rd drops the first. Hits don't
    // renew a key's place.
    while (m_order.size() >= capacity) {
        m_cache.erase(m_order.front());
        m_order.pop_front();
    }
    m_cache.emplace(key, icon);
    m_order.push_back(key);
    return icon;
}

QIcon ProcessIconCache::lookUp(const ProcessIdentity& key)
{
    if (key.pid == m_source.ownPid())
        return m_source.ownIcon();
    if (key.startSec == 0)
        return {};
    const ProcessIconSource::StartTime sampled {key.startSec, key.startUsec};
    if (m_source.startTime(key.pid) != sampled)
        return {};
    QIcon icon = m_source.applicationIcon(key.pid);
    // The id may have passed to another process during the lookup: its icon is not this one's.
    if (m_source.startTime(key.pid) != sampled)
        return {};
    return icon;
}

} // namespace tavelin
