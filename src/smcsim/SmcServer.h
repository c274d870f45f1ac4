#pragma once

#include <atomic>
#include <optional>
#include <string>

#include <sys/types.h>

#include "core/Expected.h"

namespace tavelin {

class SmcDevice;

// Serves one SmcDevice on a Unix stream socket: any number of clients (at most 64 at once), each
// sending 80-byte request blocks and reading the replies in order, all on the calling thread with
// poll(). A client counts as a writer when its peer credentials (SO_PEERCRED) name root or the
// writer uid. A client that stops reading its replies is dropped.
class SmcServer
{
public:
    SmcServer(SmcDevice& device, std::optional<uid_t> writerUid);
    ~SmcServer();
    SmcServer(const SmcServer&) = delete;
    SmcServer& operator=(const SmcServer&) = delete;

    // Binds the socket (replacing a stale socket file, never any other file) with mode 0666:
    // everyone may read the simulated hardware, only writers may change it.
    [[nodiscard]] Expected<void, std::string> listen(const std::string& path);
    // Serves until `stop` is set (checked at least every 200 ms).
    void run(const std::atomic<bool>& stop);

private:
    SmcDevice& m_device;
    std::optional<uid_t> m_writerUid;
    int m_listener = -1;
    std::string m_path;
};

} // namespace tavelin
