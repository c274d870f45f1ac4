/*
 * Holds one file descriptor, with -1 meaning none, and closes it on destruction, on reset() and
 * when another is moved in. Moving leaves -1 behind, so that a descriptor is closed by one owner
 * only.
 */
#pragma once

#include <unistd.h>
#include <utility>

namespace tavelin {

// Owns one file descriptor and closes it when it goes; movable, not copyable.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        // A self-move would otherwise close the descriptor and lose it.
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

} // namespace tavelin
