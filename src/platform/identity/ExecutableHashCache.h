#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace tavelin {

// SHA-256 hashes of executables already read, keyed by what changes whenever the file's bytes can
// have changed: device, inode, size, modification and change times (the change time cannot be set
// back by anyone, so a rewrite in place always misses). A peer that connects again and again then
// costs a lookup, not a read of its whole image. Bounded, oldest entry dropped first; thread-safe.
class ExecutableHashCache
{
public:
    explicit ExecutableHashCache(std::size_t capacity = 32);

    std::optional<std::string> find(const struct stat& file);
    void insert(const struct stat& file, std::string hashHex);
    // The hash of the open executable `fd` described by `file`: from the cache, or read (at most
    // maxExecutableBytes) and remembered. Absent when it cannot be read.
    std::optional<std::string> hashOf(int fd, const struct stat& file);

private:
    struct Key
    {
        dev_t device;
        ino_t inode;
        off_t size;
        std::int64_t modifiedSeconds;
        long modifiedNanoseconds;
        std::int64_t changedSeconds;
        long changedNanoseconds;
        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const struct stat& file);

    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::list<std::pair<Key, std::string>> m_entries; // most recently used first
};

} // namespace tavelin
