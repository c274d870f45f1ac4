#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tavelin {

// A test's end of a line-protocol Unix socket: connect, send raw bytes, read one line with a
// real-time limit. Blocking, single-threaded; closes on destruction.
class LineSocketClient
{
public:
    // Retries the connect until the socket exists or the limit passes.
    explicit LineSocketClient(const std::string& path,
                              std::chrono::milliseconds connectTimeout = std::chrono::milliseconds(5000));
    ~LineSocketClient();
    LineSocketClient(const LineSocketClient&) = delete;
    LineSocketClient& operator=(const LineSocketClient&) = delete;

    bool connected() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    bool send(const std::string& bytes);
    // The next line without its line feed; absent on end of stream, error or timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Sends the request and a line feed, then reads the reply.
    std::optional<std::string> request(const std::string& line,
                                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // True when the peer has closed (end of stream seen within the limit, nothing else pending).
    bool closedByPeer(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    void close();

private:
    int m_fd = -1;
    std::string m_pending;
};

} // namespace tavelin
