#pragma once

#include <chrono>
#include <string>

namespace tavelin {

// Whether the X server of `display` (":N") takes a connection and answers its setup, reached as
// libxcb reaches it: the abstract socket first, then the socket file. Any answer counts (access
// control may refuse the connection; the server is up all the same).
bool xDisplayAnswers(const std::string& display);

// Asks again every 20 ms until the server answers or the limit passes. A server announces its
// display number once it listens, but other X servers starting at the same time probe the same
// socket names and may hold one for a moment.
bool waitForXDisplay(const std::string& display, std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace tavelin
