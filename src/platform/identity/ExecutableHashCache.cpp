/*
 * Keeps file hashes in a mutex-guarded list ordered by last use, so a hit or an insert moves to
 * the front and eviction takes the back. hashOf() ties it together: look up, else read the file
 * unlocked, then store.
 */
#include "platform/identity/ExecutableHashCache.h"

#include "platform/identity/CodeIdentity.h"

#include <unistd.h>

namespace tavelin {

// At least one slot, or insert() would drop each entry at once.
ExecutableHashCache::ExecutableHashCache(std::size_t capacity)
    : m_capacity(capacity == 0 ? 1 : capacity)
{
}

// Access time is left out, since reading the file may change it.
ExecutableHashCache::Key ExecutableHashCache::keyOf(const struct stat& file)
{
    return Key {file.st_dev,
                file.st_ino,
                file.st_size,
                static_cast<std::int64_t>(file.st_mtim.tv_sec),
                file.st_mtim.tv_nsec,
                static_cast<std::int64_t>(file.st_ctim.tv_sec),
                file.st_ctim.tv_nsec};
}

std::optional<std::string> ExecutableHashCache::find(const struct stat& file)
{
    const Key key = keyOf(file);
    std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == key) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().second;
        }
    }
    return std::nullopt;
}

void ExecutableHashCache::insert(const struct stat& file, std::string hashHex)
{
    const Key key = keyOf(file);
    std::lock_guard lock(m_mutex);
    // Keeps one entry per key, even when two threads missed and hashed the same file.
    m_entries.remove_if([&](const auto& entry) { return entry.first == key; });
    m_entries.emplace_front(key, std::move(hashHex));
    while (m_entries.size() > m_capacity)
        m_entries.pop_back();
}

std::optional<std::string> ExecutableHashCache::hashOf(int fd, const struct stat& file)
{
    if (auto known = find(file))
        return known;
    // The descriptor's offset may be anywhere; this moves it for the caller too.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return std::nullopt;
    auto hash = sha256HexOfDescriptor(fd, maxExecutableBytes);
    // The file may have changed while it was read; only a hash of a file that kept its key counts.
    struct stat after {};
    if (!hash || ::fstat(fd, &after) != 0 || !(keyOf(after) == keyOf(file)))
        return std::nullopt;
    insert(file, *hash);
    return hash;
}

} // namespace tavelin
