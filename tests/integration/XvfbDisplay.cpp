#include "XvfbDisplay.h"

#include <chrono>

#include "fakes/XDisplay.h"

namespace tavelin {

XvfbDisplay::XvfbDisplay(const std::string& errorFile, const std::string& screen)
    : m_server({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-ac", "-screen", "0", screen}, {}, errorFile)
{
    // The number comes once the server listens; whether it answers there is asked all the same, as
    // other servers starting beside it probe the same socket names.
    const auto number = m_server.readLine(std::chrono::seconds(30));
    if (number && !number->empty() && waitForXDisplay(":" + *number, std::chrono::seconds(30)))
        m_display = ":" + *number;
}

} // namespace tavelin
